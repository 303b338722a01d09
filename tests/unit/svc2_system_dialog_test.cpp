// Notifications, system information, the clipboard and the dialogs through
// the dispatcher with fake desktop services. Where a reply carries data
// that could break a script literal, node evaluates it as the page would.
#include "bridge/commands/ClipboardCommands.h"
#include "bridge/commands/DialogCommands.h"
#include "bridge/commands/SystemCommands.h"
#include "platform/FileFilters.h"
#include "svc2_page.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace brn::bridge {
namespace {

using test::evaluateReplies;
using test::haveNode;
using test::PageSide;

// ---------------------------------------------------------------- notifications

struct FakeNotifications : platform::NotificationService {
  std::vector<platform::Notification> shown;
  bool fail = false;
  void show(const platform::Notification& n) override {
    if (fail) throw std::runtime_error("no tray");
    shown.push_back(n);
  }
};

TEST(SystemCommands, NotificationReplies) {
  PageSide page;
  FakeNotifications tray;
  registerSystemCommands(page.dispatcher, page.env, tray, "Docs", [] { return nlohmann::ordered_json::object(); });

  EXPECT_EQ(page.one({{"type", "web.system.notification"}, {"callbackId", "cb"}, {"name", "n1"}, {"title", "T"},
                      {"body", "B"}}),
            "window.cb(true, true);");
  ASSERT_EQ(tray.shown.size(), 1u);
  EXPECT_EQ(tray.shown[0].name, "n1");
  EXPECT_EQ(tray.shown[0].tip, "Docs Notification");
  EXPECT_EQ(tray.shown[0].body, "B");

  // An empty title shows nothing; an absent callbackId uses the fixed name.
  EXPECT_EQ(page.one({{"type", "web.system.notification"}, {"name", "n2"}, {"title", ""}}),
            "window.webSystemNotificationCallback(false);");
  EXPECT_EQ(tray.shown.size(), 1u);
  tray.fail = true;
  EXPECT_EQ(page.one({{"type", "web.system.notification"}, {"callbackId", "cb"}, {"name", "n"}, {"title", "t"}}),
            "window.cb(false, false);");
}

TEST(SystemCommands, NotificationTextsAreCutWithoutSplittingCharacters) {
  const std::string title100(100, 't');
  const std::string body300(300, 'b');
  const auto n = makeNotification("n", title100, body300, std::string(200, 'A'));
  EXPECT_EQ(n.title, std::string(63, 't'));
  EXPECT_EQ(n.body, std::string(255, 'b'));
  EXPECT_EQ(n.tip, std::string(127, 'A'));

  struct Case {
    std::string text;
    std::size_t units;
    std::string expected;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},                 // é is one unit
      {"ab\xF0\x9F\x98\x80" "c", 3, "ab"},               // 😀 takes two units and is not halved
      {"ab\xF0\x9F\x98\x80" "c", 4, "ab\xF0\x9F\x98\x80"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},   // € € → €
      {"short", 63, "short"},
  };
  for (const auto& c : cases) EXPECT_EQ(cutToUtf16Units(c.text, c.units), c.expected) << c.text;
}

TEST(SystemCommands, ClickScriptCallsThePageHookWithTheName) {
  EXPECT_EQ(notificationClickScript("a\"b\\c"),
            R"(if (web && web.events && web.events.onNotificationClick) web.events.onNotificationClick("a\"b\\c");)");
  if (!haveNode()) GTEST_SKIP() << "node is not installed";
  const std::string out = evaluateReplies(
      {"var web = {events: {onNotificationClick: (n) => window.cb(n)}};", notificationClickScript("it's \"x\"\\y\nz")},
      "cb");
  EXPECT_EQ(out, R"([["it's \"x\"\\y\nz"]])");
}

TEST(SystemCommands, SysInfoRepliesTheObjectBare) {
  PageSide page;
  FakeNotifications tray;
  int calls = 0;
  registerSystemCommands(page.dispatcher, page.env, tray, "Docs", [&] {
    if (++calls == 2) throw std::runtime_error("broken");
    return nlohmann::ordered_json{{"b", "x\"y"}, {"a", "\xFF"}};
  });
  EXPECT_EQ(page.one({{"type", "web.system.getSysInfo"}, {"callbackId", "cb"}}),
            "window.cb({\"b\":\"x\\\"y\",\"a\":\"\xEF\xBF\xBD\"});");
  EXPECT_EQ(page.one({{"type", "web.system.getSysInfo"}, {"callbackId", "cb"}}), "window.cb(null);");
  EXPECT_TRUE(page.send({{"type", "web.system.getSysInfo"}}).empty());
}

// ---------------------------------------------------------------- clipboard

struct FakeClipboard : platform::ClipboardService {
  std::string text;
  bool fail = false;
  std::string readText() override {
    if (fail) throw std::runtime_error("Cannot open clipboard");
    return text;
  }
  void writeText(const std::string& t) override {
    if (fail) throw std::runtime_error("Cannot open clipboard");
    text = t;
  }
};

TEST(ClipboardCommands, WriteAndReadWithFoldedLineBreaks) {
  PageSide page;
  FakeClipboard clip;
  registerClipboardCommands(page.dispatcher, page.env, clip);
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}, {"text", "a\r\nb\rc\nd\\\""}}),
            "window.w(true, null);");
  EXPECT_EQ(clip.text, "a\r\nb\rc\nd\\\"");
  EXPECT_EQ(page.one({{"type", "web.clipboard.readText"}, {"callbackId", "r"}}),
            R"(if (window.r) {   window.r("a\nb\nc\nd\\\"", null); })");
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}, {"text", ""}}), "window.w(true, null);");
  EXPECT_EQ(clip.text, "");
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}}), "window.w(true, null);");

  clip.fail = true;
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}, {"text", "x"}}),
            R"(window.w(false, "Cannot open clipboard");)");
  EXPECT_EQ(page.one({{"type", "web.clipboard.readText"}, {"callbackId", "r"}}),
            R"(window.r(null, "Cannot open clipboard");)");
  // A text member of another JSON type is an error reply, not a crash.
  clip.fail = false;
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}, {"text", {1, 2}}}),
            R"(window.w(false, "Member text is not a text");)");
}

TEST(ClipboardCommands, TextBeyondTheLimitIsRefusedBothWays) {
  PageSide page;
  FakeClipboard clip;
  registerClipboardCommands(page.dispatcher, page.env, clip, 8);
  clip.text = "123456789";
  EXPECT_EQ(page.one({{"type", "web.clipboard.readText"}, {"callbackId", "r"}}),
            R"js(window.r(null, "Clipboard text is too large to read into the page (9 bytes, limit 8)");)js");
  clip.text = "kept";
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}, {"text", "abcdefghi"}}),
            R"js(window.w(false, "Text is too large for the clipboard (9 bytes, limit 8)");)js");
  EXPECT_EQ(clip.text, "kept");
  EXPECT_EQ(page.one({{"type", "web.clipboard.writeText"}, {"callbackId", "w"}, {"text", "abcdefgh"}}),
            "window.w(true, null);");
}

// ---------------------------------------------------------------- dialogs

struct FakeDialogs : platform::DialogService {
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> multiAnswer;
  std::vector<std::string> log;
  platform::FileDialogRequest lastRequest;
  bool lastOverwritePrompt = false;
  bool fail = false;

  std::optional<std::string> next() {
    if (fail) throw std::runtime_error("no display");
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> openFile(const platform::FileDialogRequest& r) override {
    log.push_back("open " + r.title);
    lastRequest = r;
    return next();
  }
  std::vector<std::string> openFiles(const platform::FileDialogRequest& r) override {
    log.push_back("openMany " + r.title);
    lastRequest = r;
    if (fail) throw std::runtime_error("no display");
    return multiAnswer;
  }
  std::optional<std::string> saveFile(const platform::FileDialogRequest& r, bool overwritePrompt) override {
    log.push_back("save " + r.title);
    lastRequest = r;
    lastOverwritePrompt = overwritePrompt;
    return next();
  }
  std::optional<std::string> selectFolder(const std::string& title) override {
    log.push_back("folder " + title);
    return next();
  }
  bool askYesNo(const std::string& q) override {
    log.push_back("ask " + q);
    auto a = next();
    return a && *a == "yes";
  }
};

class DialogCommandsTest : public ::testing::Test {
protected:
  void SetUp() override { registerDialogCommands(page.dispatcher, page.env, dialogs); }
  PageSide page;
  FakeDialogs dialogs;
};

const std::string kAwkwardPath = "/home/it's/a \"q\" dir\\x/C:\\Docs\\it's.txt";

TEST_F(DialogCommandsTest, SinglePathRepliesAndCancel) {
  dialogs.answers = {kAwkwardPath};
  const std::string reply = page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}});
  EXPECT_EQ(reply, R"(window.cb("/home/it's/a \"q\" dir\\x/C:\\Docs\\it's.txt");)");
  EXPECT_EQ(page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}}), R"(window.cb("");)");
  EXPECT_EQ(page.one({{"type", "web.dialogs.selectFolder"}, {"callbackId", "cb"}}), R"(window.cb("");)");
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"open Open File", "open Open File", "folder Select Folder"}));
}

TEST_F(DialogCommandsTest, MultiSelectRepliesAJsonArrayThePageCanParse) {
  dialogs.multiAnswer = {kAwkwardPath, "/tmp/b.txt", "/tmp/new\nline"};
  const std::string reply =
      page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}, {"multiSelect", true}, {"title", "Pick"}});
  EXPECT_EQ(dialogs.log.back(), "openMany Pick");
  dialogs.multiAnswer.clear();
  EXPECT_EQ(page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}, {"multiSelect", true}}),
            "window.cb('[]');");

  if (!haveNode()) GTEST_SKIP() << "node is not installed";
  // The page's own step: JSON.parse of the single-quoted literal.
  const std::string out = evaluateReplies({"window.cb = (t) => got.push(JSON.parse(t));", reply}, "unused");
  const auto paths = nlohmann::json::parse(out);
  ASSERT_EQ(paths.size(), 1u) << out;
  EXPECT_EQ(paths[0], (nlohmann::json{kAwkwardPath, "/tmp/b.txt", "/tmp/new\nline"}));
}

TEST_F(DialogCommandsTest, PathsArriveIntactInThePage) {
  if (!haveNode()) GTEST_SKIP() << "node is not installed";
  dialogs.answers = {kAwkwardPath, std::string("/tmp/line\r\nbreak")};
  const auto r1 = page.one({{"type", "web.dialogs.saveFile"}, {"callbackId", "cb"}});
  const auto r2 = page.one({{"type", "web.dialogs.selectFolder"}, {"callbackId", "cb"}});
  const auto got = nlohmann::json::parse(evaluateReplies({r1, r2}, "cb"));
  EXPECT_EQ(got, (nlohmann::json{{kAwkwardPath}, {"/tmp/line\r\nbreak"}}));
}

TEST_F(DialogCommandsTest, RequestsCarryTitlesNamesFiltersAndOverwritePrompt) {
  dialogs.answers = {"/x"};
  page.one({{"type", "web.dialogs.saveFile"}, {"callbackId", "cb"}, {"title", "Export"}, {"fileName", "out.md"},
            {"fileTypes", "Markdown|*.md;*.markdown|All Files|*.*"}, {"overwritePrompt", false}});
  EXPECT_EQ(dialogs.lastRequest.title, "Export");
  EXPECT_EQ(dialogs.lastRequest.fileName, "out.md");
  ASSERT_EQ(dialogs.lastRequest.filters.size(), 2u);
  EXPECT_EQ(dialogs.lastRequest.filters[0].patterns, (std::vector<std::string>{"*.md", "*.markdown"}));
  EXPECT_FALSE(dialogs.lastOverwritePrompt);

  // Defaults when members are absent or null.
  page.one({{"type", "web.dialogs.saveFile"}, {"callbackId", "cb"}, {"title", nullptr}});
  EXPECT_EQ(dialogs.lastRequest.title, "Save File");
  EXPECT_TRUE(dialogs.lastOverwritePrompt);
  ASSERT_EQ(dialogs.lastRequest.filters.size(), 1u);
  EXPECT_EQ(dialogs.lastRequest.filters[0].description, "All Files");
  EXPECT_EQ(dialogs.lastRequest.filters[0].patterns, std::vector<std::string>{"*"});
}

TEST_F(DialogCommandsTest, NoCallbackShowsNothingAndErrorsAnswerAsCancel) {
  EXPECT_TRUE(page.send({{"type", "web.dialogs.openFile"}}).empty());
  EXPECT_TRUE(page.send({{"type", "web.dialogs.openFile"}, {"callbackId", ""}}).empty());
  EXPECT_TRUE(dialogs.log.empty());

  EXPECT_EQ(page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}, {"multiSelect", "yes"}}),
            R"(window.cb("");)");
  EXPECT_EQ(page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}, {"multiSelect", true}, {"title", {1}}}),
            "window.cb('[]');");
  EXPECT_EQ(page.one({{"type", "web.dialogs.saveFile"}, {"callbackId", "cb"}, {"overwritePrompt", "no"}}),
            R"(window.cb("");)");
  EXPECT_TRUE(dialogs.log.empty()) << "a bad member ends the handling before the dialog";
  dialogs.fail = true;
  EXPECT_EQ(page.one({{"type", "web.dialogs.selectFolder"}, {"callbackId", "cb"}}), R"(window.cb("");)");
  EXPECT_EQ(page.one({{"type", "web.dialogs.openFile"}, {"callbackId", "cb"}, {"multiSelect", true}}),
            "window.cb('[]');");
}

TEST(FileFilters, ParsesPairsOfDescriptionAndPatterns) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
  };
  const Case cases[] = {
      {"All Files|*.*", {{"All Files", {"*"}}}},
      {"Text (*.txt)|*.txt| Docs |*.md ; *.rst ;", {{"Text (*.txt)", {"*.txt"}}, {"Docs", {"*.md", "*.rst"}}}},
      {"Images|*.png;*.jpg|Dangling", {{"Images", {"*.png", "*.jpg"}}}},
      {"Empty||Any|*", {{"Any", {"*"}}}},
      {"|*.log", {{"*.log", {"*.log"}}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto filters = platform::parseFileTypes(c.text);
    ASSERT_EQ(filters.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < filters.size(); ++i) {
      EXPECT_EQ(filters[i].description, c.expected[i].first) << c.text;
      EXPECT_EQ(filters[i].patterns, c.expected[i].second) << c.text;
    }
  }
}

} // namespace
} // namespace brn::bridge
