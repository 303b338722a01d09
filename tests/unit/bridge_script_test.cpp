// The generated page scripts, run for real in node with a fake window (see
// tests/js/page_api_harness.js). Replies come from the host's own reply
// builders, so escaping and settling are checked together.
#include "bridge/BuiltinMessages.h"
#include "bridge/Replies.h"
#include "bridge/WebAPIGenerator.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace brn::bridge {
namespace {

namespace fs = std::filesystem;

// The shell returns 0 only when it finds node and node exits cleanly, so a missing program (status
// 127) reads as false.
bool haveNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

fs::path harnessPath() { return fs::path(__FILE__).parent_path().parent_path() / "js" / "page_api_harness.js"; }

// Single quotes keep everything literal in a POSIX shell except a single quote, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Writes the scripts and replies for the harness and runs one check group.
void runGroup(const std::string& group) {
  // The skip returns from this function only. The tests calling it do nothing afterwards, so they
  // end as skipped.
  if (!haveNode()) GTEST_SKIP() << "node is not installed";
  test::TempDir dir;
  // Mixes backslashes, double quotes, CR LF, a lone CR and a lone LF. The same text goes out twice
  // below, once through the reply builder and once as plain JSON data.
  const std::string errorText = "File not found: C:\\users\\name \"q\"\r\nline2\rx\ny";
  nlohmann::ordered_json inputs = {
      {"api", TWebAPIGenerator::GenerateWebAPIJavaScript()},
      {"fetchShim", TWebAPIGenerator::GenerateFetchShim()},
      {"showAbout", TWebAPIGenerator::GenerateShowAboutScript()},
      {"triggerCloseQuery", std::string(kTriggerCloseQueryScript)},
      {"replies",
       {
           {"guardedBase64", reply::guardedCall("%ID%", reply::base64("QUJD\r\nREVG\n"))},
           {"escapedError", reply::call("%ID%", {reply::null, reply::text(errorText)})},
           {"escapedErrorText", errorText},
           {"foldedText", reply::call("%ID%", {reply::textFoldingBreaks("a\r\nb\rc\nd \"q\" \\"), reply::null})},
           {"successObject", reply::call("%ID%", reply::success({{"path", reply::text("C:\\out\\a.bin")}}))},
           {"failureObject", reply::call("%ID%", reply::failure("disk \"full\"\r\nnext"))},
       }},
  };
  const std::string inputsPath = dir.file("inputs.json");
  const std::string outputPath = dir.file("output.txt");
  test::writeFile(inputsPath, inputs.dump());
  // The redirection order matters: output goes to the file first and errors follow it, so the
  // failure message below shows both.
  const std::string command = "node " + shellQuote(harnessPath().string()) + " " + group + " " +
                              shellQuote(inputsPath) + " >" + shellQuote(outputPath) + " 2>&1";
  // This is a wait status rather than an exit code, but 0 still means a clean exit, so it needs no
  // decoding.
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << test::readFile(outputPath);
}

TEST(BridgePageScript, MessagesPosted) { runGroup("messages"); }
TEST(BridgePageScript, RepliesSettlePromises) { runGroup("settling"); }
TEST(BridgePageScript, EventHooksAndCloseQuery) { runGroup("events"); }
TEST(BridgePageScript, FetchShim) { runGroup("fetch"); }

TEST(BridgePageScript, TextLayout) {
  const std::string script = TWebAPIGenerator::GenerateWebAPIJavaScript();
  EXPECT_EQ(script, TWebAPIGenerator::GenerateWebAPIJavaScript());
  // A search from the back limited to position 0 can match only at the start, which makes this a
  // prefix test.
  EXPECT_EQ(script.rfind("window.web = window.web || {};\r\nwindow.web.dialogs = window.web.dialogs || {};\r\n", 0),
            0u);
  // Lines end with CR LF only.
  for (std::size_t i = 0; i < script.size(); ++i)
    if (script[i] == '\n') ASSERT_TRUE(i > 0 && script[i - 1] == '\r') << "bare LF at " << i;
  // Starting from 0 works because the script opens with its namespace lines, so even the first
  // section heading lies further on.
  std::size_t last = 0;
  for (const char* section : {"// Dialog API Functions", "// File API Functions", "// Directory API Functions",
                              "// System API Functions", "// Window API Functions", "// Variable API Functions",
                              "// Registry API Functions", "// App Menu API Functions", "// Tray Menu API Functions",
                              "// App Control API Functions", "// Style Management API Functions"}) {
    // The line breaks on both sides make the heading a whole line, so the same words inside a
    // longer line do not count.
    const std::size_t at = script.find("\r\n" + std::string(section) + "\r\n");
    ASSERT_NE(at, std::string::npos) << section;
    EXPECT_GT(at, last) << section << " out of order";
    last = at;
  }
  // A start script is joined on with one CR LF, while an empty one adds nothing, not even the line
  // break.
  const std::string withStart = TWebAPIGenerator::GenerateNavigationScript("console.log(1);");
  EXPECT_EQ(withStart, script + "\r\nconsole.log(1);");
  EXPECT_EQ(TWebAPIGenerator::GenerateNavigationScript(""), script);
}

} // namespace
} // namespace brn::bridge
