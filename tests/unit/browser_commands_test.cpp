// The browser commands through the dispatcher against a fake browser: exact
// replies, the members that must be present, and the zoom factor as text in
// the user's number format.
#include "bridge/commands/BrowserCommands.h"
#include "platform/ZoomText.h"
#include "svc2_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace brn::bridge {
namespace {

// Stands for the browser behind the commands. Tests set its fields to choose the answers and read
// calls to see what was asked of it, in order.
struct FakeBrowser : platform::BrowserControl {
  bool failing = false;
  bool acceptsNavigation = true;
  std::string address = "file:///index.html";
  std::string title = "Home";
  bool back = false, forward = false;
  std::string agent;
  double zoom = 1.0;
  std::string separator = ".";
  std::string start = "file:///index.html";
  std::vector<std::string> calls;

  // Notes the call first and throws second, so a failing call still shows in the list. The methods
  // run this before they touch a field, which means a failed setter leaves the old value in place.
  void check(const std::string& what) {
    calls.push_back(what);
    if (failing) throw std::runtime_error("browser gone");
  }
  bool navigate(const std::string& a) override { check("navigate " + a); return acceptsNavigation; }
  void goBack() override { check("back"); }
  void goForward() override { check("forward"); }
  void reload() override { check("reload"); }
  void reloadIgnoringCache() override { check("reloadNoCache"); }
  void stop() override { check("stop"); }
  std::string currentAddress() override { check("address"); return address; }
  std::string documentTitle() override { check("title"); return title; }
  bool canGoBack() override { check("canGoBack"); return back; }
  bool canGoForward() override { check("canGoForward"); return forward; }
  std::string userAgent() override { check("userAgent"); return agent; }
  void setUserAgent(const std::string& a) override { check("setUserAgent"); agent = a; }
  double zoomFactor() override { check("zoom"); return zoom; }
  // Accepts 0.25 to 5.0, both ends included. A refused factor is noted as a call but leaves zoom
  // as it was.
  void setZoomFactor(double f) override {
    check("setZoom");
    if (f < 0.25 || f > 5.0) throw std::invalid_argument("zoom out of range");
    zoom = f;
  }
  // These last two skip check, so they neither appear in calls nor fail. That is why the home
  // command can be expected to leave exactly one entry, its navigate.
  std::string startAddress() override { return start; }
  std::string decimalSeparator() override { return separator; }
};

class BrowserCommandsTest : public ::testing::Test {
protected:
  void SetUp() override { registerBrowserCommands(page.dispatcher, page.env, browser); }
  // Adds only the type. The caller decides about callbackId, which lets tests leave it out or send
  // it empty and look at every reply that results.
  std::vector<std::string> send(const std::string& type, Json members = Json::object()) {
    members["type"] = type;
    return page.send(members);
  }
  // Uses the fixed callback id cb, so each reply reads window.cb(...).
  std::string ask(const std::string& type, Json members = Json::object()) {
    members["callbackId"] = "cb";
    members["type"] = type;
    return page.one(members);
  }
  test::PageSide page;
  FakeBrowser browser;
};

TEST_F(BrowserCommandsTest, ActionsStartWorkAndAnswerTrue) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"web.browser.back", "back"},     {"web.browser.forward", "forward"},
      {"web.browser.reload", "reload"}, {"web.browser.reloadNoCache", "reloadNoCache"},
      {"web.browser.stop", "stop"},     {"web.browser.home", "navigate file:///index.html"},
  };
  for (const auto& [type, call] : cases) {
    // Cleared for each command, so the comparison below proves that it made this one call and no
    // other.
    browser.calls.clear();
    EXPECT_EQ(ask(type), "window.cb(true);") << type;
    EXPECT_EQ(browser.calls, std::vector<std::string>{call}) << type;
  }
  // Now each call throws, and the command must turn that into a false reply instead of letting the
  // exception out.
  browser.failing = true;
  for (const auto& [type, call] : cases) EXPECT_EQ(ask(type), "window.cb(false);") << type;
}

TEST_F(BrowserCommandsTest, NavigateAnswersTrueWhateverTheBrowserSaysHomeDoesNot) {
  // The browser now turns every navigation down. The navigate command still answers true, because
  // it reports that the request was passed on, while home hands back the browser's own answer.
  browser.acceptsNavigation = false;
  EXPECT_EQ(ask("web.browser.navigate", {{"url", "https://example.org/a?b=1"}}), "window.cb(true);");
  EXPECT_EQ(browser.calls.back(), "navigate https://example.org/a?b=1");
  EXPECT_EQ(ask("web.browser.home"), "window.cb(false);");
  // Home is the start address the window holds (after a style restart, the
  // one from its command line), not the address shown now.
  browser.acceptsNavigation = true;
  // The start address and the shown address are set to different values, so the check below can
  // tell which one home uses.
  browser.start = "file:///other.html";
  browser.address = "file:///third.html";
  EXPECT_EQ(ask("web.browser.home"), "window.cb(true);");
  EXPECT_EQ(browser.calls.back(), "navigate file:///other.html");
}

TEST_F(BrowserCommandsTest, MissingMembersGetTheFailureReply) {
  // The page's promise settles; the browser is not touched.
  for (const char* type : {"web.browser.navigate", "web.browser.setUserAgent", "web.browser.setZoom"}) {
    browser.calls.clear();
    // Sends the callback id and nothing else. The empty call list then shows that the members are
    // checked before the browser is asked.
    EXPECT_EQ(send(type, {{"callbackId", "cb"}}), std::vector<std::string>{"window.cb(false);"}) << type;
    EXPECT_TRUE(browser.calls.empty()) << type;
  }
  // No callbackId member, or an empty one: nothing happens.
  for (const char* type : {"web.browser.back", "web.browser.getCurrentUrl", "web.browser.navigate"}) {
    browser.calls.clear();
    // The url is supplied so that, for navigate, the missing callback id is the only reason for
    // silence.
    EXPECT_TRUE(send(type, {{"url", "x"}}).empty()) << type;
    EXPECT_TRUE(send(type, {{"url", "x"}, {"callbackId", ""}}).empty()) << type;
    EXPECT_TRUE(browser.calls.empty()) << type;
  }
}

TEST_F(BrowserCommandsTest, ReadersReplyTheirValues) {
  // The %20 must come through undecoded, while the quotes gain a backslash in the reply.
  browser.address = R"(file:///a%20b/"q".html)";
  browser.title = "Say \"hi\" \\ now";
  browser.back = true;
  browser.agent = "Agent/1.0 (\"x\")";
  EXPECT_EQ(ask("web.browser.getCurrentUrl"), R"(window.cb("file:///a%20b/\"q\".html");)");
  EXPECT_EQ(ask("web.browser.getPageTitle"), R"(window.cb("Say \"hi\" \\ now");)");
  EXPECT_EQ(ask("web.browser.canGoBack"), "window.cb(true);");
  EXPECT_EQ(ask("web.browser.canGoForward"), "window.cb(false);");
  // The js delimiter is needed because the text itself holds a closing parenthesis followed by a
  // quote, which would end a plain raw string early.
  EXPECT_EQ(ask("web.browser.getUserAgent"), R"js(window.cb("Agent/1.0 (\"x\")");)js");
  // Evaluates the reply as script, which must give the title back unescaped. The result is a list
  // of calls, each a list of its arguments.
  EXPECT_EQ(test::evaluateReplies({ask("web.browser.getPageTitle")}, "cb"), R"([["Say \"hi\" \\ now"]])");
  // Before the browser exists its agent reads empty.
  browser.agent.clear();
  EXPECT_EQ(ask("web.browser.getUserAgent"), R"(window.cb("");)");

  browser.failing = true;
  // The fallback depends on the command: empty text for address and title, false for the two
  // questions, null for agent and zoom. A page can therefore tell a failed agent query from the
  // empty agent above.
  const std::vector<std::pair<std::string, std::string>> failures{
      {"web.browser.getCurrentUrl", R"(window.cb("");)"}, {"web.browser.getPageTitle", R"(window.cb("");)"},
      {"web.browser.canGoBack", "window.cb(false);"},     {"web.browser.canGoForward", "window.cb(false);"},
      {"web.browser.getUserAgent", "window.cb(null);"},   {"web.browser.getZoom", "window.cb(null);"},
  };
  for (const auto& [type, reply] : failures) EXPECT_EQ(ask(type), reply) << type;
}

TEST_F(BrowserCommandsTest, SetUserAgent) {
  EXPECT_EQ(ask("web.browser.setUserAgent", {{"userAgent", "Mine/2"}}), "window.cb(true);");
  EXPECT_EQ(browser.agent, "Mine/2");
  EXPECT_EQ(ask("web.browser.getUserAgent"), R"(window.cb("Mine/2");)");
  browser.failing = true;
  EXPECT_EQ(ask("web.browser.setUserAgent", {{"userAgent", "x"}}), "window.cb(false);");
}

TEST_F(BrowserCommandsTest, ZoomInTheUsersNumberFormat) {
  struct Case {
    std::string separator;
    // May be a number, text or null, since a page can send any of them.
    Json factor;
    std::string reply;
    double zoomAfter;
  };
  // A number is judged as its text, so 1.5 is refused under a comma just as "1.5" would be. The
  // factors 50 and -1 are well-formed and fail only on the browser's range, while abc, empty text
  // and null are no numbers at all.
  const std::vector<Case> cases{
      {".", 1.5, "window.cb(true);", 1.5},
      {".", "1.25", "window.cb(true);", 1.25},
      {".", 2, "window.cb(true);", 2.0},
      {",", 1.5, "window.cb(false);", 1.0}, // a point is not a decimal separator here
      {",", "1,5", "window.cb(true);", 1.5},
      {".", "1,5", "window.cb(false);", 1.0},
      {".", "abc", "window.cb(false);", 1.0},
      {".", "", "window.cb(false);", 1.0},
      {".", nullptr, "window.cb(false);", 1.0},
      {".", "50", "window.cb(false);", 1.0}, // beyond what the browser shows
      {".", -1, "window.cb(false);", 1.0},
  };
  for (const Case& c : cases) {
    // Back to 1.0 before each case, so a refused factor must show 1.0 afterwards.
    browser.zoom = 1.0;
    browser.separator = c.separator;
    EXPECT_EQ(ask("web.browser.setZoom", {{"zoomFactor", c.factor}}), c.reply) << c.factor.dump() << c.separator;
    EXPECT_DOUBLE_EQ(browser.zoom, c.zoomAfter) << c.factor.dump() << c.separator;
  }

  // Values are written with up to 15 significant digits and no trailing zeros: 1.0 gives 1, a
  // third gives fifteen threes, and 1.1 stays 1.1, where 17 digits would show its binary rounding.
  const std::vector<std::tuple<double, std::string, std::string>> reads{
      {1.0, ".", R"(window.cb("1");)"},       {1.25, ".", R"(window.cb("1.25");)"},
      {1.25, ",", R"(window.cb("1,25");)"},   {0.0, ".", R"(window.cb("0");)"},
      {1.1, ".", R"(window.cb("1.1");)"},     {1.0 / 3.0, ".", R"(window.cb("0.333333333333333");)"},
  };
  for (const auto& [zoom, separator, reply] : reads) {
    browser.zoom = zoom;
    browser.separator = separator;
    EXPECT_EQ(ask("web.browser.getZoom"), reply) << zoom;
  }
}

// Checks parsing alone, then writing and reading together. The second part compares with the
// written text read by std::stod, not with the original value: a third loses its last digits when
// written, so it would not come back equal.
TEST(ZoomText, ParsesOnlyTheUsersFormat) {
  struct Case {
    const char* text;
    const char* separator;
    std::optional<double> value;
  };
  // Blanks are allowed around a number but not within it. Digits may be missing on one side of the
  // separator, not on both, and an exponent needs digits before and after the e. Words and hex
  // forms that the C library would accept are refused, as is 1e999, which is too large for a
  // double. The Arabic separator takes more than one byte, so a separator must be handled as text,
  // not as a single char.
  const std::vector<Case> cases{
      {"1.5", ".", 1.5},     {" 1.5 ", ".", 1.5},   {"+2", ".", 2.0},        {"-0.5", ".", -0.5},
      {".5", ".", 0.5},      {"5.", ".", 5.0},      {"1e1", ".", 10.0},      {"2.5E-1", ".", 0.25},
      {"1,5", ",", 1.5},     {"1.5", ",", {}},      {"1,000.5", ".", {}},    {"1.2.3", ".", {}},
      {"", ".", {}},         {".", ".", {}},        {"e5", ".", {}},         {"1e", ".", {}},
      {"inf", ".", {}},      {"nan", ".", {}},      {"0x10", ".", {}},       {"1e999", ".", {}},
      {"1٫5", "٫", 1.5},     {"1 5", ".", {}},
  };
  for (const Case& c : cases) {
    const auto got = platform::parseZoomFactor(c.text, c.separator);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
    // Guarded because reading an empty optional is undefined. A mismatch in presence has already
    // been reported by the line before.
    if (got && c.value) EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
  }
  // What is written reads back under the same separator.
  for (double v : {0.25, 1.0, 1.1, 1.0 / 3.0, 4.75})
    for (const char* sep : {".", ","})
      EXPECT_DOUBLE_EQ(*platform::parseZoomFactor(platform::formatZoomFactor(v, sep), sep),
                       std::stod(platform::formatZoomFactor(v, ".")))
          << v << sep;
}

} // namespace
} // namespace brn::bridge
