// The page's variables: the store, the variables file as written and read,
// and the six commands' replies.
#include "SvcCommandHarness.h"
#include "bridge/commands/VariableCommands.h"
#include "platform/VariablesFile.h"

#include <ctime>
#include <regex>

namespace brn::test {
namespace {

using Json = nlohmann::ordered_json;
using platform::VariablesStore;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Checks the exact bytes of a variables file and then the stamp of a really saved one. The names
// b, a and B come out as B, a, b, which is byte order, and B and b stay two variables. The value
// one = 1 is written without escaping because the reader splits at the first equals sign only.
TEST(VariablesFile, WrittenFormat) {
  VariablesStore store;
  store.set("b", "2");
  store.set("a", "one = 1");
  store.set("B", "");
  EXPECT_EQ(platform::formatVariablesFile(store, "01/02/24 13:04:05"),
            "\xEF\xBB\xBF"
            "# MordavineBuilder Variables File\r\n"
            "# Generated: 01/02/24 13:04:05\r\n"
            "# Variable Count: 3\r\n"
            "\r\n"
            "B=\r\n"
            "a=one = 1\r\n"
            "b=2\r\n");

  // The stamp is the local date and time of saving.
  TempDir dir;
  // Taken before saving, because the clock may move on to the next second meanwhile; the stamp may
  // then match this time or one second more.
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(platform::saveVariablesFile(store, dir.file("sub/vars.txt")), 3u);
  // Kept in a named string because the match results below point into it and must not outlive it.
  const std::string saved = readFile(dir.file("sub/vars.txt"));
  const std::smatch m = [&] {
    std::smatch r;
    std::regex_search(saved, r, std::regex("# Generated: ([^\r]*)\r\n"));
    return r;
  }();
  ASSERT_TRUE(m.ready() && !m.empty());
  const std::string stamp = m[1];
  EXPECT_TRUE(stamp == platform::localDateTimeText(before) || stamp == platform::localDateTimeText(before + 1)) << stamp;
}

// Compares the parsed pairs themselves, not a store, so the order and repeated names remain
// visible.
TEST(VariablesFile, ReadingRules) {
  struct Case {
    const char* name;
    // A string with a length, because the UTF-16 row contains zero bytes that would end a plain C
    // string: two bytes of mark and three characters of two bytes make the 8 given there.
    std::string bytes;
    Pairs vars;
  };
  // In the first row the blanks around the line and before the equals sign go, while the one after
  // it belongs to the value, so the result is n with a space and v. A line without a name, without
  // an equals sign or starting with a hash yields nothing.
  const Case cases[] = {
      {"trim name, keep the space after =", "  n = v  \r\n", {{"n", " v"}}},
      {"skipped lines", "=x\nno equals\n# c=1\n\n   \nok=1", {{"ok", "1"}}},
      {"CR, LF and CR LF", "a=1\rb=2\nc=3\r\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"first = splits", "k=a=b", {{"k", "a=b"}}},
      {"duplicates kept in order", "k=1\nk=2", {{"k", "1"}, {"k", "2"}}},
      {"control characters trimmed", "\tk=v\x01", {{"k", "v"}}},
      {"UTF-16 with its mark", std::string("\xFF\xFEk\0=\0\xE9\0", 8), {{"k", "\xC3\xA9"}}},
      {"UTF-8 mark", "\xEF\xBB\xBFk=v", {{"k", "v"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::parseVariablesFile(c.bytes), c.vars) << c.name;
}

class VariableCommandsTest : public ::testing::Test {
protected:
  void SetUp() override { bridge::registerVariableCommands(h.dispatcher, h.env, store); }
  std::string call(const std::string& type, Json params = Json::object()) {
    params["type"] = type;
    return h.send(std::move(params));
  }

  TempDir dir;
  // Shared with the registered commands, so a test can change or inspect the variables without
  // sending a command.
  std::shared_ptr<VariablesStore> store = std::make_shared<VariablesStore>();
  // File names in the commands are relative to this folder, as the path in the not-found reply
  // below shows. It is built from the directory object, which therefore has to be declared
  // earlier.
  CommandHarness h{dir.file("app") + "/"};
};

TEST_F(VariableCommandsTest, SetGetAndListing) {
  EXPECT_EQ(call("web.variables.setVar", {{"varName", ""}, {"varValue", "x"}}),
            R"(window.cb(false, "Missing required parameters");)");
  EXPECT_EQ(call("web.variables.setVar", {{"varName", "Name"}, {"varValue", "q\"b\\s\r\nl"}}), "window.cb(true);");
  // Only the name is required; a missing value is stored as an empty text.
  EXPECT_EQ(call("web.variables.setVar", {{"varName", "empty"}}), "window.cb(true);");
  EXPECT_EQ(call("web.variables.getVar", {{"varName", "Name"}}), R"(window.cb("q\"b\\s\r\nl");)");
  // Names are case-sensitive here, unlike in the registry. An unknown name gives null, an empty
  // variable an empty text, so the page can tell them apart.
  EXPECT_EQ(call("web.variables.getVar", {{"varName", "name"}}), "window.cb(null);");
  EXPECT_EQ(call("web.variables.getVar", {{"varName", "empty"}}), R"(window.cb("");)");
  EXPECT_EQ(call("web.variables.getVar", {}), R"(window.cb(null, "Missing required parameters");)");

  // The JSON text travels as one escaped string; the page parses it back.
  const std::string all = call("web.variables.getAllVars");
  // The value is escaped twice: its quote becomes backslash quote in the JSON text, and both
  // characters are escaped again for the script string, giving three backslashes and a quote.
  EXPECT_EQ(all, R"(window.cb("[{\"key\":\"Name\",\"value\":\"q\\\"b\\\\s\\r\\nl\"},{\"key\":\"empty\",\"value\":\"\"}]");)");
  store->clear();
  EXPECT_EQ(call("web.variables.getAllVars"), R"(window.cb("[]");)");
}

TEST_F(VariableCommandsTest, SaveLoadAndClear) {
  call("web.variables.setVar", {{"varName", "a"}, {"varValue", "1"}});
  call("web.variables.setVar", {{"varName", "b"}, {"varValue", " spaced "}});
  EXPECT_EQ(call("web.variables.saveVariables", {{"fileName", "saves/v.txt"}}), R"(window.cb(true, "2 variables saved");)");

  // Loading merges: unknown names stay, saved ones come back.
  store->clear();
  store->set("other", "kept");
  store->set("a", "changed");
  EXPECT_EQ(call("web.variables.loadVariables", {{"fileName", "saves/v.txt"}}),
            R"(window.cb(true, "2 variables loaded");)");
  EXPECT_EQ(store->get("a"), "1");
  // The space at the end is lost on the way through the file, since the reader trims line ends;
  // the leading one survives.
  EXPECT_EQ(store->get("b"), " spaced");
  EXPECT_EQ(store->get("other"), "kept");
  EXPECT_EQ(call("web.variables.loadVariables", {{"fileName", "none.txt"}}),
            "window.cb(false, \"Variable file not found: " + dir.file("app/none.txt") + "\");");

  // Both the bar and the comma separate names, and blanks around a name are dropped. The unknown
  // zz is not counted, so the reply says 2.
  EXPECT_EQ(call("web.variables.clearVariables", {{"variableNames", "a|b, zz"}}),
            R"(window.cb(true, "2 variables cleared");)");
  // A blank list means everything. Only other is left at this point, hence 1, and the next call
  // without a list finds 0.
  EXPECT_EQ(call("web.variables.clearVariables", {{"variableNames", "  "}}),
            R"(window.cb(true, "All 1 variables cleared");)");
  EXPECT_EQ(call("web.variables.clearVariables"), R"(window.cb(true, "All 0 variables cleared");)");
}

} // namespace
} // namespace brn::test
