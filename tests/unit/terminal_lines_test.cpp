// The lines a development run prints for what the page did: console
// messages with their level and place, the packaged files it asked for in
// vain, colours only where wanted, and nothing the page sends reaching the
// terminal as a control sequence.
#include "browser/ConsoleLine.h"
#include "common/TerminalText.h"
#include "content/DevelopmentNotFound.h"
#include "TestSupport.h"

using namespace brn;
using browser::ConsoleLevel;
using terminal::Colour;
namespace fs = std::filesystem;

// Feeds text to the function that makes it fit for a terminal and compares the result. In the
// expected strings a doubled backslash means that the escape is printed as visible characters: the
// byte 1b turns into the four characters of its hex form. Tabs and valid printable UTF-8 pass
// unchanged, and a line feed stays but is followed by two spaces.
TEST(TerminalText, PageTextCannotControlTheTerminal) {
  const struct {
    const char* name;
    // A string with a length, because the NUL row has a zero byte in the middle that must be part
    // of the input.
    std::string text;
    // The form shows what was found: a well-formed control character appears with u and four
    // digits, a byte that is not valid UTF-8 with x and two. Some inputs are split into two
    // literals because the digit 2 would otherwise be read as part of the hex escape before it.
    std::string expected;
  } cases[] = {
      {"plain text and UTF-8 stay", "Grüße, 世界 \xF0\x9F\x98\x80\ttab", "Grüße, 世界 \xF0\x9F\x98\x80\ttab"},
      {"colour and cursor sequences", "\x1b[31mred\x1b[2J\x1b]0;title\x07", "\\x1b[31mred\\x1b[2J\\x1b]0;title\\x07"},
      {"C1 control sequence introducer", "a\xC2\x9B" "2Jb", "a\\u009b2Jb"},
      {"a lone C1 byte is not UTF-8", "a\x9b" "2J", "a\\x9b2J"},
      {"carriage return cannot overwrite the line", "fine\rFAKE", "fine\\rFAKE"},
      {"backspace and delete", "ab\b\x7f", "ab\\x08\\x7f"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"a new line is indented, so it cannot pose as a line of its own", "first\n404 x.js — fake",
       "first\n  404 x.js — fake"},
      {"bidirectional override", "abc\u202Edef", "abc\\u202edef"},
      {"overlong and truncated UTF-8", "\xC0\xAF|\xE2\x82", "\\xc0\\xaf|\\xe2\\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::printable(c.text), c.expected) << c.name;
}

// Colour needs both a terminal and a NO_COLOR that is unset or empty; any of the two missing is
// enough to turn it off.
TEST(TerminalText, ColoursOnlyOnATerminalWithoutNoColor) {
  const struct {
    bool terminal;
    const char* noColor;
    bool expected;
  } cases[] = {{true, nullptr, true}, {true, "", true}, {true, "1", false}, {false, nullptr, false}, {false, "1", false}};
  // The unset case is replaced by a word in the message because a null pointer must not be
  // streamed as text.
  for (const auto& c : cases)
    EXPECT_EQ(terminal::colourWanted(c.terminal, c.noColor), c.expected)
        << c.terminal << " NO_COLOR=" << (c.noColor ? c.noColor : "(unset)");

  EXPECT_EQ(terminal::coloured("error x", browser::colourFor(ConsoleLevel::Error)), "\x1b[31merror x\x1b[0m");
  EXPECT_EQ(terminal::coloured("warning x", browser::colourFor(ConsoleLevel::Warning)), "\x1b[33mwarning x\x1b[0m");
  // Info has no colour of its own, so the text comes back unchanged, without even the reset
  // sequence the other two levels end with.
  EXPECT_EQ(terminal::coloured("info x", browser::colourFor(ConsoleLevel::Info)), "info x");
}

// A line is built from the level, the place, the line number and the message. For content and
// popup addresses the place shrinks to the decoded path without query or fragment, and the scheme
// and host match in any case. Other addresses, a web address or the appdir host, stay complete.
TEST(ConsoleLine, LevelPlaceAndMessage) {
  const struct {
    ConsoleLevel level;
    const char* message;
    // Zero means that no line is known: the number and its colon are left out. With an empty
    // source as well, the level is followed directly by the message.
    int line;
    const char* source;
    // Decoding comes before making printable: %1b%5b31mx.js first becomes a real escape sequence
    // and is then shown as visible characters. In the opposite order the escape would reach the
    // terminal.
    const char* expected;
  } cases[] = {
      {ConsoleLevel::Error, "Uncaught Error: boom", 12, "app://content/scripts/app.js", "error scripts/app.js:12: Uncaught Error: boom"},
      {ConsoleLevel::Warning, "old", 3, "APP://Content/lib/x.js?v=2#top", "warning lib/x.js:3: old"},
      {ConsoleLevel::Info, "hi", 40, "app://content/my%20page.html", "info my page.html:40: hi"},
      {ConsoleLevel::Info, "pop", 5, "app://popup/child.html", "info child.html:5: pop"},
      {ConsoleLevel::Error, "net", 7, "https://example.com/a.js?q=1", "error https://example.com/a.js?q=1:7: net"},
      {ConsoleLevel::Info, "beside", 1, "app://appdir/tool.html", "info app://appdir/tool.html:1: beside"},
      {ConsoleLevel::Warning, "no line", 0, "app://content/index.html", "warning index.html: no line"},
      {ConsoleLevel::Info, "eval'd", 0, "", "info eval'd"},
      // What the page controls is made printable, the place included.
      {ConsoleLevel::Error, "\x1b[2Jgone", 1, "app://content/%1b%5b31mx.js", "error \\x1b[31mx.js:1: \\x1b[2Jgone"},
      {ConsoleLevel::Info, "two\nlines", 2, "app://content/a.js", "info a.js:2: two\n  lines"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(browser::consoleLine(c.level, c.message, c.line, c.source), c.expected) << c.expected;
}

// Builds a folder in which the list and the disk disagree on purpose: draft.js exists but is not
// listed, gone.js is listed but does not exist, and other.txt points to a file that was not
// written.
TEST(DevelopmentNotFound, SaysWhetherTheFileIsUnlistedOrMissing) {
  test::TempDir dir;
  const fs::path app = dir.path() / "todo";
  test::writeFile((app / "index.html").string(), "<p>");
  test::writeFile((app / "scripts/app.js").string(), "x");
  test::writeFile((app / "draft.js").string(), "not listed");
  test::writeFile((app / "empty.txt").string(), "");
  test::writeFile((dir.path() / "outside.js").string(), "beside the folder");
  dev::DevelopmentRun run;
  run.projectFile = (app / "todo.web").string();
  run.folder = app.string();
  // The listed names use backslashes while requests use slashes.
  run.files = {{"index.html", (app / "index.html").string()},
               {"scripts\\app.js", (app / "scripts/app.js").string()},
               {"scripts\\gone.js", (app / "scripts/gone.js").string()},
               {"texts\\other.txt", (app / "renamed.txt").string()},
               {"empty.txt", (app / "empty.txt").string()}};

  // A file that is neither listed nor on disk counts as missing, as none.txt shows. The file
  // beside the folder does exist, yet the request for it reads as missing too. Requests are
  // decoded and then made printable, so an encoded line feed ends up as an indented second line.
  const struct {
    const char* request;
    const char* expected;
  } cases[] = {
      {"draft.js", "404 draft.js — not listed in todo.web"},
      {"scripts/gone.js", "404 scripts/gone.js — missing from the folder"},
      {"SCRIPTS/Gone.js", "404 SCRIPTS/Gone.js — missing from the folder"},
      {"texts/other.txt", "404 texts/other.txt — missing from the folder"},
      {"none.txt", "404 none.txt — missing from the folder"},
      {"empty.txt", "404 empty.txt — empty in the folder (an empty file is not served)"},
      {"my%20draft.js", "404 my draft.js — missing from the folder"},
      {"../outside.js", "404 ../outside.js — missing from the folder"},
      {"%1b[2J%0afake.js", "404 \\x1b[2J\n  fake.js — missing from the folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(dev::notFoundLine(run, c.request), c.expected) << c.request;
}
