// Escaping of reply texts and the reply script forms the page's callbacks expect.
#include "bridge/Replies.h"
#include "bridge/ScriptEscape.h"

#include <gtest/gtest.h>

namespace brn::bridge {
namespace {

// One text with its two expected forms: escaped keeps CR and LF apart, while folded turns CR LF, a
// lone CR and a lone LF each into one \n.
struct EscapeCase {
  const char* input;
  const char* escaped;
  const char* folded;
};

TEST(BridgeEscape, TableOfTexts) {
  const EscapeCase cases[] = {
      {"", "", ""},
      {"plain text", "plain text", "plain text"},
      {R"(say "hi")", R"(say \"hi\")", R"(say \"hi\")"},
      {R"(C:\users\name)", R"(C:\\users\\name)", R"(C:\\users\\name)"},
      // A backslash before a quote must not end up escaping the quote.
      {R"(\")", R"(\\\")", R"(\\\")"},
      {"a\r\nb", R"(a\r\nb)", R"(a\nb)"},
      {"a\nb", R"(a\nb)", R"(a\nb)"},
      {"a\rb", R"(a\rb)", R"(a\nb)"},
      // LF CR is two breaks, not one pair.
      {"a\n\rb", R"(a\n\rb)", R"(a\n\nb)"},
      {"a\r\r\nb", R"(a\r\r\nb)", R"(a\n\nb)"},
      {"\r\n\r\n", R"(\r\n\r\n)", R"(\n\n)"},
      // A literal backslash-n in the text stays distinguishable from a break.
      {"x\\ny", R"(x\\ny)", R"(x\\ny)"},
      {"tab\there 'single' \xC3\xA9", "tab\there 'single' \xC3\xA9", "tab\there 'single' \xC3\xA9"},
  };
  // Both functions run on each row. For a, CR, CR, LF, b the folding one takes the first CR alone
  // and the next two as a pair, which gives two breaks and not three.
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeForScript(c.input), c.escaped) << "input: " << c.input;
    EXPECT_EQ(EscapeForScriptFoldingBreaks(c.input), c.folded) << "input: " << c.input;
  }
}

TEST(BridgeReplies, CallForms) {
  EXPECT_EQ(reply::call("cb_1", reply::boolean(true)), "window.cb_1(true);");
  // Only reply::text adds quotes and escapes; the other arguments stand in the script as they are.
  EXPECT_EQ(reply::call("cb_1", {reply::boolean(false), reply::text("File not found: C:\\a \"b\"")}),
            R"(window.cb_1(false, "File not found: C:\\a \"b\"");)");
  EXPECT_EQ(reply::call("cb", {reply::number(-1), reply::text("gone")}), R"(window.cb(-1, "gone");)");
  EXPECT_EQ(reply::call("cb", {reply::null, reply::text("x")}), R"(window.cb(null, "x");)");
  EXPECT_EQ(reply::call("cb", reply::text("")), R"(window.cb("");)");
  // A plain string in the list is script text, so "[]" reaches the page as an empty array and not
  // as a string.
  EXPECT_EQ(reply::call("cb", {"[]", reply::text("no dir")}), R"(window.cb([], "no dir");)");
  // An empty argument text gives a call without arguments, unlike reply::text(""), which passes an
  // empty string.
  EXPECT_EQ(reply::call("cb", std::string_view{}), "window.cb();");
  // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would change
  // the last digit.
  EXPECT_EQ(reply::number(9007199254740993), "9007199254740993");
}

TEST(BridgeReplies, ObjectReplies) {
  EXPECT_EQ(reply::call("cb", reply::success()), "window.cb({success: true});");
  EXPECT_EQ(reply::call("cb", reply::success({{"path", reply::text("/tmp/a\"b")}})),
            R"(window.cb({success: true, path: "/tmp/a\"b"});)");
  // Failure messages keep CR LF as \r\n; they are escaped without folding.
  EXPECT_EQ(reply::call("cb", reply::failure("line1\r\nline2")),
            R"(window.cb({success: false, error: "line1\r\nline2"});)");
  // Members come out in the order given, with unquoted names, so the result is a script object
  // literal and not JSON.
  EXPECT_EQ(reply::object({{"filename", reply::text("a.bin")}, {"success", "true"}}),
            R"({filename: "a.bin", success: true})");
}

TEST(BridgeReplies, GuardedReplyAndBase64) {
  // Base64 text loses its line breaks: QUJD and REVG, each followed by a break, join to QUJDREVG.
  // The guarded form calls the callback only if it exists and passes null as second argument.
  EXPECT_EQ(reply::guardedCall("webFilesReadFileAsBase64Callback_1_x", reply::base64("QUJD\r\nREVG\n")),
            "if (window.webFilesReadFileAsBase64Callback_1_x) {   "
            "window.webFilesReadFileAsBase64Callback_1_x(\"QUJDREVG\", null); }");
  EXPECT_EQ(reply::textFoldingBreaks("a\r\nb\\c"), R"("a\nb\\c")");
}

} // namespace
} // namespace brn::bridge
