// The window and application commands through the dispatcher against a fake
// window: the exact reply of each, parameters read with and without their
// defaults, the vocabularies, and full screen with its saved record.
#include "bridge/commands/WindowCommands.h"
#include "platform/FullScreen.h"
#include "platform/WindowWords.h"
#include "svc2_page.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brn::bridge {
namespace {

using platform::BorderStyle;
using platform::CornerPreference;
using platform::PlacementMode;
using platform::WindowBounds;
using platform::WindowState;

// An in-memory window for the commands to drive. Each override passes through check before it
// reads or changes a field, so a call made while failing is set is logged and throws but leaves
// the fields as they were.
struct FakeWindow : platform::WindowControl {
  std::string caption = "App";
  // The order is left, top, width, height, which differs from the top-first order of the getSize
  // reply.
  WindowBounds rect{10, 20, 300, 200};
  WindowState st = WindowState::Normal;
  BorderStyle frame = BorderStyle::Sizeable;
  CornerPreference round = CornerPreference::Default;
  PlacementMode place = PlacementMode::ScreenCenter;
  std::vector<std::string> args{"/opt/app/app"};
  // Once set, every call on the window throws after it has been logged, which is how the tests
  // reach the failure replies.
  bool failing = false;
  std::vector<std::string> calls;

  // The name is pushed before the throw, so calls also shows the call that failed. The exact
  // strings built here and in the setters are what the tests compare, so changing their form
  // breaks the expected sequences.
  void check(const std::string& what) {
    calls.push_back(what);
    if (failing) throw std::runtime_error("window gone");
  }
  std::string title() override { check("title"); return caption; }
  void setTitle(const std::string& t) override { check("setTitle"); caption = t; }
  WindowBounds bounds() override { check("bounds"); return rect; }
  void setBounds(const WindowBounds& b) override {
    // Position and size go into the log as "left,top widthxheight", for example "setBounds 0,0
    // 1000x800", so an animation can be checked step by step.
    check("setBounds " + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) + "x" +
          std::to_string(b.height));
    rect = b;
  }
  WindowState state() override { check("state"); return st; }
  void setState(WindowState s) override { check("setState " + std::string(platform::windowStateWord(s))); st = s; }
  BorderStyle border() override { check("border"); return frame; }
  void setBorder(BorderStyle b) override {
    // With the starting rectangle 10,20 300x200, going to None yields 11,21 298x198. That
    // difference shows whether a command read the bounds before or after it changed the border.
    // The shrink happens on each call with None, even if the frame was already None.
    check("setBorder " + std::string(platform::borderStyleWord(b)));
    frame = b;
    // Dropping the frame lets the client area grow into it, as a real window does.
    if (b == BorderStyle::None) rect = {rect.left + 1, rect.top + 1, rect.width - 2, rect.height - 2};
  }
  CornerPreference corners() override { check("corners"); return round; }
  void setCorners(CornerPreference c) override { check("setCorners"); round = c; }
  PlacementMode placement() override { check("placement"); return place; }
  void setPlacement(PlacementMode p) override { check("setPlacement"); place = p; }
  // A fixed screen, so the last step of entering full screen is always 0,0 1000x800 here.
  std::pair<int, int> screenSize() override { check("screenSize"); return {1000, 800}; }
  // Only the length is logged and nothing sleeps, so the animation tests run at full speed.
  void pause(std::chrono::milliseconds d) override { check("pause " + std::to_string(d.count())); }
  void bringToFront() override { check("bringToFront"); }
  // Sets the state field directly instead of going through setState, so the log holds one entry
  // and a test can tell this path from setState(Minimized).
  void minimizeApplication() override { check("minimizeApplication"); st = WindowState::Minimized; }
  void showAbout() override { check("showAbout"); }
  std::vector<std::string> commandLine() override { check("commandLine"); return args; }
};

// Google Test builds a new fixture for each test, so window, record and page start from their
// defaults every time. The commands act on these very objects: a test changes window or record
// directly and the next ask sees it.
class WindowCommandsTest : public ::testing::Test {
protected:
  void SetUp() override { registerWindowCommands(page.dispatcher, page.env, window, record); }
  // The one reply to `type` with the given members and callbackId "cb".
  std::string ask(const std::string& type, Json members = Json::object()) {
    // The members arrive by value, so adding to them leaves a caller's case table alone. A row
    // that gives its members as {} becomes an object at this first assignment.
    members["type"] = type;
    // Filled in only when missing, so a caller can still pass a callbackId of its own.
    if (!members.contains("callbackId")) members["callbackId"] = "cb";
    return page.one(members);
  }
  test::PageSide page;
  FakeWindow window;
  platform::TWindowStateRecord record;
};

// Words must match exactly: a different case, a trailing space, the empty string or a near
// spelling such as "sizable" gives an empty optional, not a default. Each known word must also
// come back unchanged from the opposite function.
TEST(WindowWords, EachVocabularyIsExactAndRoundTrips) {
  struct Case {
    std::string word;
    bool known;
  };
  for (const Case& c : std::vector<Case>{{"normal", true}, {"minimized", true}, {"maximized", true},
                                         {"Maximized", false}, {"normal ", false}, {"", false}, {"restored", false}}) {
    const auto s = platform::windowStateFromWord(c.word);
    EXPECT_EQ(s.has_value(), c.known) << c.word;
    // Only a recognised word has a value to turn back, so the round trip is skipped for the
    // others.
    if (s) EXPECT_EQ(platform::windowStateWord(*s), c.word);
  }
  for (const Case& c : std::vector<Case>{{"none", true}, {"single", true}, {"sizeable", true}, {"dialog", true},
                                         {"toolwindow", true}, {"sizetoolwindow", true}, {"sizable", false},
                                         {"None", false}, {"bsNone", false}}) {
    const auto b = platform::borderStyleFromWord(c.word);
    EXPECT_EQ(b.has_value(), c.known) << c.word;
    if (b) EXPECT_EQ(platform::borderStyleWord(*b), c.word);
  }
  for (const Case& c : std::vector<Case>{{"default", true}, {"off", true}, {"on", true}, {"small", true},
                                         {"Small", false}, {"round", false}}) {
    const auto p = platform::cornerPreferenceFromWord(c.word);
    EXPECT_EQ(p.has_value(), c.known) << c.word;
    if (p) EXPECT_EQ(platform::cornerPreferenceWord(*p), c.word);
  }
  // The corner words carry the values the Windows corner attribute takes.
  EXPECT_EQ(static_cast<int>(*platform::cornerPreferenceFromWord("small")), 3);
  // Reordering the enumerators would change these numbers while the round trips above still
  // passed, so the values are pinned separately.
  EXPECT_EQ(static_cast<int>(*platform::cornerPreferenceFromWord("off")), 1);
}

// A record can be restored only if it was saved and has a positive width and height. The default
// size is already 800x600, so it is the saved flag alone that stops a fresh record from being
// used.
TEST(WindowWords, RecordResetAndRestorableRule) {
  platform::TWindowStateRecord r;
  EXPECT_EQ(r.state, WindowState::Normal);
  EXPECT_EQ(r.border, BorderStyle::Sizeable);
  EXPECT_EQ(WindowBounds(r.left, r.top, r.width, r.height), WindowBounds(0, 0, 800, 600));
  EXPECT_EQ(r.position, PlacementMode::Designed);
  EXPECT_FALSE(r.restorable()) << "a record never saved";
  r.saved = true;
  EXPECT_TRUE(r.restorable());
  // Each pair spoils one dimension while saved stays true: zero width, zero height, then a
  // negative width.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 600}, {800, 0}, {-5, 600}}) {
    r.width = w;
    r.height = h;
    EXPECT_FALSE(r.restorable()) << w << "x" << h;
  }
  // The record now holds saved as true and a width of -5, so the comparison shows that reset
  // clears the flag as well as the numbers.
  r.reset();
  EXPECT_EQ(r, platform::TWindowStateRecord{});
}

TEST(WindowWords, FullScreenStepsEndOnTheScreen) {
  // Five steps, each covering a fifth of the way from the start to the whole screen. Left goes
  // from 100 to 0 in steps of 20 and width from 400 to 1000 in steps of 120, so the first step is
  // 80 and 520.
  const auto steps = platform::fullScreenSteps({100, 50, 400, 300}, 1000, 800);
  const std::vector<WindowBounds> want{
      {80, 40, 520, 400}, {60, 30, 640, 500}, {40, 20, 760, 600}, {20, 10, 880, 700}, {0, 0, 1000, 800}};
  EXPECT_EQ(std::vector<WindowBounds>(steps.begin(), steps.end()), want);
  // Negative positions (a window partly off the left screen edge) shrink towards 0 too.
  EXPECT_EQ(platform::fullScreenSteps({-7, -3, 10, 10}, 20, 20)[0], WindowBounds(-6, -2, 12, 12));
}

// The expected replies are raw string literals, so a backslash in them is a real character of the
// script sent to the page. The line break in the title therefore has to arrive as the four
// characters \r\n.
TEST_F(WindowCommandsTest, GettersReplyTheirValues) {
  window.caption = "Say \"hi\" \\ to\r\nall";
  window.st = WindowState::Maximized;
  window.frame = BorderStyle::SizeToolWin;
  window.round = CornerPreference::On;
  EXPECT_EQ(ask("web.window.getTitle"), R"(window.cb("Say \"hi\" \\ to\r\nall");)");
  EXPECT_EQ(ask("web.window.getSize"), R"(window.cb({"top": 20, "left": 10, "width": 300, "height": 200});)");
  EXPECT_EQ(ask("web.window.getState"), R"(window.cb("maximized");)");
  EXPECT_EQ(ask("web.window.getBorder"), R"(window.cb("sizetoolwindow");)");
  EXPECT_EQ(ask("web.window.getRoundedCorners"), R"(window.cb("on");)");
  // The page gets an object with the four members in that order, and the title intact.
  EXPECT_EQ(test::evaluateReplies({ask("web.window.getSize")}, "cb"),
            R"([[{"top":20,"left":10,"width":300,"height":200}]])");
}

// Three outcomes are kept apart. A known word is applied and answers true. An unknown word, a
// missing member or null changes nothing but still answers true. A value of the wrong JSON kind,
// such as an array or object, changes nothing and answers false.
TEST_F(WindowCommandsTest, SettersTakeWordsAndIgnoreOthers) {
  struct Case {
    std::string type;
    Json members;
    std::string reply;
    WindowState state;
    BorderStyle border;
    CornerPreference corners;
  };
  const auto N = WindowState::Normal;
  const auto S = BorderStyle::Sizeable;
  const auto D = CornerPreference::Default;
  const std::vector<Case> cases{
      {"web.window.setState", {{"state", "maximized"}}, "window.cb(true);", WindowState::Maximized, S, D},
      {"web.window.setState", {{"state", "Maximized"}}, "window.cb(true);", N, S, D},
      {"web.window.setState", {}, "window.cb(true);", N, S, D},
      {"web.window.setState", {{"state", nullptr}}, "window.cb(true);", N, S, D},
      {"web.window.setState", {{"state", {1}}}, "window.cb(false);", N, S, D},
      {"web.window.setBorder", {{"border", "dialog"}}, "window.cb(true);", N, BorderStyle::Dialog, D},
      {"web.window.setBorder", {{"border", "sizable"}}, "window.cb(true);", N, S, D},
      {"web.window.setBorder", {{"border", Json::object()}}, "window.cb(false);", N, S, D},
      {"web.window.setRoundedCorners", {{"corners", "small"}}, "window.cb(true);", N, S, CornerPreference::Small},
      {"web.window.setRoundedCorners", {{"corners", "SMALL"}}, "window.cb(true);", N, S, D},
  };
  for (const Case& c : cases) {
    FakeWindow fresh;
    // The registered commands work on the fixture's window, so its contents are overwritten in
    // place instead of registering a new one. This also clears the log and undoes the previous
    // row.
    window = fresh;
    EXPECT_EQ(ask(c.type, c.members), c.reply) << c.type << " " << c.members.dump();
    EXPECT_EQ(window.st, c.state) << c.members.dump();
    EXPECT_EQ(window.frame, c.border) << c.members.dump();
    EXPECT_EQ(window.round, c.corners) << c.members.dump();
  }
  // Stored corners are reported back, with or without a visible effect.
  EXPECT_EQ(ask("web.window.setRoundedCorners", {{"corners", "small"}}), "window.cb(true);");
  EXPECT_EQ(ask("web.window.getRoundedCorners"), R"(window.cb("small");)");
}

// A missing title counts as the empty string and a number is taken as its text, so 42 becomes
// "42", while an array is refused. For setSize, a missing or null member keeps the current value,
// so each row can change a single side.
TEST_F(WindowCommandsTest, SetTitleAndSetSize) {
  struct Case {
    std::string type;
    Json members;
    std::string reply;
    std::string title;
    WindowBounds bounds;
  };
  const WindowBounds start{10, 20, 300, 200};
  // Whole numbers written as floating point are accepted, so 480.0 sets a height of 480, but 10.5
  // is refused. 5000000000 is refused too, being above 2147483647, the largest 32-bit int. In the
  // row with four members, top 5 and left 6 end up as {6, 5, 700, 500} because WindowBounds puts
  // left first.
  const std::vector<Case> cases{
      {"web.window.setTitle", {{"title", "New \"one\""}}, "window.cb(true);", "New \"one\"", start},
      {"web.window.setTitle", {}, "window.cb(true);", "", start},
      {"web.window.setTitle", {{"title", 42}}, "window.cb(true);", "42", start},
      {"web.window.setTitle", {{"title", {1, 2}}}, "window.cb(false);", "App", start},
      {"web.window.setSize", {{"width", 640}}, "window.cb(true);", "App", {10, 20, 640, 200}},
      {"web.window.setSize",
       {{"top", 5}, {"left", 6}, {"width", 700}, {"height", 500}},
       "window.cb(true);",
       "App",
       {6, 5, 700, 500}},
      {"web.window.setSize", {{"top", nullptr}, {"height", 480.0}}, "window.cb(true);", "App", {10, 20, 300, 480}},
      // One member of the wrong type: nothing moves, not even the good ones.
      {"web.window.setSize", {{"top", 1}, {"width", "wide"}}, "window.cb(false);", "App", start},
      {"web.window.setSize", {{"width", 10.5}}, "window.cb(false);", "App", start},
      {"web.window.setSize", {{"height", 5000000000LL}}, "window.cb(false);", "App", start},
  };
  for (const Case& c : cases) {
    FakeWindow fresh;
    window = fresh;
    EXPECT_EQ(ask(c.type, c.members), c.reply) << c.members.dump();
    EXPECT_EQ(window.caption, c.title) << c.members.dump();
    EXPECT_EQ(window.rect, c.bounds) << c.members.dump();
  }
}

TEST_F(WindowCommandsTest, NoCallbackNoActionNoReply) {
  // An empty callbackId: nothing at all happens, for either kind of command.
  for (const char* type : {"web.window.setState", "web.app.windowMaximize", "web.app.enterFullScreen",
                           "web.app.windowMinimize", "web.app.showAbout", "web.window.setTitle"}) {
    // Cleared for each type so that a call in the log can only come from the command being tested.
    window.calls.clear();
    // The state and title members are valid, so the commands that use them would have visible work
    // to do if the empty callbackId did not stop them.
    EXPECT_TRUE(page.send({{"type", type}, {"callbackId", ""}, {"state", "maximized"}, {"title", "x"}}).empty())
        << type;
    EXPECT_TRUE(window.calls.empty()) << type;
  }
  EXPECT_EQ(window.st, WindowState::Normal);
  // Without the member at all: the application commands are dropped, and the
  // window commands read it as empty; either way nothing is sent.
  for (const char* type : {"web.app.windowMaximize", "web.app.getCmdArgs", "web.window.getTitle",
                           "web.window.setState"}) {
    EXPECT_TRUE(page.send({{"type", type}, {"state", "maximized"}}).empty()) << type;
  }
  EXPECT_EQ(window.st, WindowState::Normal);
}

// Each command has a fixed answer when the window throws. Getters answer in their usual type where
// they can: an empty string, "normal", "sizeable" or "default", with null for getSize. Commands
// that act answer false, and so does isFullScreen.
TEST_F(WindowCommandsTest, FailuresReplyTheirFixedForm) {
  window.failing = true;
  const std::vector<std::pair<std::string, std::string>> cases{
      {"web.window.getTitle", R"(window.cb("");)"},
      {"web.window.setTitle", "window.cb(false);"},
      {"web.window.getSize", "window.cb(null);"},
      {"web.window.setSize", "window.cb(false);"},
      {"web.window.getState", R"(window.cb("normal");)"},
      {"web.window.setState", "window.cb(false);"},
      {"web.window.getBorder", R"(window.cb("sizeable");)"},
      {"web.window.setBorder", "window.cb(false);"},
      {"web.window.getRoundedCorners", R"(window.cb("default");)"},
      {"web.window.setRoundedCorners", "window.cb(false);"},
      {"web.app.showAbout", "window.cb(false);"},
      {"web.app.windowMaximize", "window.cb(false);"},
      {"web.app.windowMinimize", "window.cb(false);"},
      {"web.app.windowRestore", "window.cb(false);"},
      {"web.app.enterFullScreen", "window.cb(false);"},
      {"web.app.exitFullScreen", "window.cb(false);"},
      {"web.app.isFullScreen", "window.cb(false);"},
      {"web.app.getCmdArgs", R"(window.cb("");)"},
  };
  // The same valid words go to every command, so the state, border and corner setters reach the
  // window and fail there; an unknown word would be ignored and answer true.
  for (const auto& [type, reply] : cases)
    EXPECT_EQ(ask(type, {{"state", "normal"}, {"border", "none"}, {"corners", "on"}}), reply) << type;
}

TEST_F(WindowCommandsTest, ApplicationCommands) {
  EXPECT_EQ(ask("web.app.windowMaximize"), "window.cb(true);");
  EXPECT_EQ(window.st, WindowState::Maximized);
  EXPECT_EQ(ask("web.app.windowRestore"), "window.cb(true);");
  EXPECT_EQ(window.st, WindowState::Normal);
  window.calls.clear();
  EXPECT_EQ(ask("web.app.windowMinimize"), "window.cb(true);");
  // Minimizing must go through minimizeApplication alone. Comparing the whole log also rules out
  // an extra setState.
  EXPECT_EQ(window.calls, std::vector<std::string>{"minimizeApplication"});
  window.calls.clear();
  EXPECT_EQ(ask("web.app.showAbout"), "window.cb(true);");
  EXPECT_EQ(window.calls, std::vector<std::string>{"showAbout"});
}

// The arguments, program path included, are joined with "|" and the result is escaped for a script
// string. A "|" inside an argument is passed through unchanged, so "p|q" looks like two pieces to
// a page that splits on it.
TEST_F(WindowCommandsTest, CommandLineJoinedAndEscaped) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"/opt/app/app"}, R"(window.cb("/opt/app/app");)"},
      {{"/opt/app/app", "--x", "a b"}, R"(window.cb("/opt/app/app|--x|a b");)"},
      {{"/opt/app/app", R"(C:\dir\"q")", "p|q"}, R"(window.cb("/opt/app/app|C:\\dir\\\"q\"|p|q");)"},
      // A line break would end the script's string literal: it travels escaped.
      {{"/a", "two\nlines"}, R"(window.cb("/a|two\nlines");)"},
  };
  for (const auto& [args, reply] : cases) {
    window.args = args;
    EXPECT_EQ(ask("web.app.getCmdArgs"), reply);
  }
  // The page's own split then gives back each argument (those without "|").
  window.args = {"/a", R"(x\"y)", "two\nlines"};
  // The result is itself printed as JSON, so the backslash and quote in x\"y show up escaped once
  // more, as x\\\"y.
  EXPECT_EQ(test::evaluateReplies({ask("web.app.getCmdArgs")}, "cb"), R"([["/a|x\\\"y|two\nlines"]])");
}

// Entering must fill the record before it touches the border, because dropping the border already
// changes the rectangle. The record therefore holds 10,20 300x200 and not the 11,21 298x198 read
// afterwards.
TEST_F(WindowCommandsTest, EnterFullScreenSavesAnimatesAndMaximizes) {
  window.calls.clear();
  EXPECT_EQ(ask("web.app.enterFullScreen"), "window.cb(true);");
  EXPECT_TRUE(record.saved);
  EXPECT_EQ(record.state, WindowState::Normal);
  EXPECT_EQ(record.border, BorderStyle::Sizeable);
  EXPECT_EQ(WindowBounds(record.left, record.top, record.width, record.height), WindowBounds(10, 20, 300, 200));
  EXPECT_EQ(record.position, PlacementMode::ScreenCenter);
  // The animation starts from the bounds read after the border went.
  const std::vector<std::string> want{
      "bounds", "state", "border", "placement", "setBorder none", "screenSize", "bounds",
      "setBounds 9,17 438x318", "pause 10", "setBounds 7,13 579x439", "pause 10", "setBounds 4,8 719x559",
      "pause 10", "setBounds 2,4 860x680", "pause 10", "setBounds 0,0 1000x800", "setState maximized",
      "bringToFront"};
  // The steps start from 11,21 298x198. After one fifth, left is 8.8, top 16.8, width 438.4 and
  // height 318.4, which round to 9,17 438x318. There are four pauses for five moves, as none
  // follows the last. Maximizing comes after the final setBounds, and the window is brought to the
  // front last.
  EXPECT_EQ(window.calls, want);
  EXPECT_EQ(window.rect, WindowBounds(0, 0, 1000, 800));
  EXPECT_EQ(ask("web.app.isFullScreen"), "window.cb(true);");

  EXPECT_EQ(ask("web.app.exitFullScreen"), "window.cb(true);");
  EXPECT_EQ(window.frame, BorderStyle::Sizeable);
  EXPECT_EQ(window.st, WindowState::Normal);
  EXPECT_EQ(window.rect, WindowBounds(10, 20, 300, 200));
  EXPECT_EQ(window.place, PlacementMode::ScreenCenter);
  // An emptied record means that a second exit would not bring back this old rectangle.
  EXPECT_EQ(record, platform::TWindowStateRecord{}) << "reset after the restore";
  EXPECT_EQ(ask("web.app.isFullScreen"), "window.cb(false);");
}

TEST_F(WindowCommandsTest, FullScreenEdgeCases) {
  // Leaving without entering: sizeable and normal, bounds untouched.
  window.frame = BorderStyle::None;
  window.st = WindowState::Maximized;
  // The record was never saved, so there is no rectangle to give back and the command falls back
  // to a fixed look. The fields were set directly above, without the shrink in setBorder, so the
  // bounds can be compared with their starting values.
  EXPECT_EQ(ask("web.app.exitFullScreen"), "window.cb(true);");
  EXPECT_EQ(window.frame, BorderStyle::Sizeable);
  EXPECT_EQ(window.st, WindowState::Normal);
  EXPECT_EQ(window.rect, WindowBounds(10, 20, 300, 200));

  // Entering twice saves the full-screen look the second time, so leaving
  // gives back a borderless maximized window.
  EXPECT_EQ(ask("web.app.enterFullScreen"), "window.cb(true);");
  // This call overwrites the record with border None and state Maximized, and the first look of
  // the window is lost.
  EXPECT_EQ(ask("web.app.enterFullScreen"), "window.cb(true);");
  EXPECT_EQ(ask("web.app.exitFullScreen"), "window.cb(true);");
  EXPECT_EQ(window.frame, BorderStyle::None);
  EXPECT_EQ(window.st, WindowState::Maximized);
  // The answer comes from the window's border and state, not from the record: the window still
  // looks full screen although it has just been told to leave.
  EXPECT_EQ(ask("web.app.isFullScreen"), "window.cb(true);");

  // Borderless and maximized by the window commands counts as full screen.
  FakeWindow fresh;
  window = fresh;
  EXPECT_EQ(ask("web.window.setBorder", {{"border", "none"}}), "window.cb(true);");
  // No border alone is not enough; the window must be maximized as well.
  EXPECT_EQ(ask("web.app.isFullScreen"), "window.cb(false);");
  EXPECT_EQ(ask("web.window.setState", {{"state", "maximized"}}), "window.cb(true);");
  EXPECT_EQ(ask("web.app.isFullScreen"), "window.cb(true);");

  // A record with no size is not restored.
  record.reset();
  // Saved is true but the width is 0, so the record is not restorable. The Dialog border is there
  // as a marker: had the record been used anyway, the frame would be Dialog and not Sizeable.
  record.saved = true;
  record.width = 0;
  record.border = BorderStyle::Dialog;
  EXPECT_EQ(ask("web.app.exitFullScreen"), "window.cb(true);");
  EXPECT_EQ(window.frame, BorderStyle::Sizeable);
  EXPECT_EQ(window.st, WindowState::Normal);
}

TEST_F(WindowCommandsTest, ExitGivesBackTheStateAWindowManagerWouldDrop) {
  // A window manager ends maximized when the window is given a rectangle,
  // and puts a window that leaves maximized where it was before.
  struct ManagedWindow : FakeWindow {
    WindowBounds beforeMaximized{};
    void setBounds(const WindowBounds& b) override {
      // The base class logs the call and stores the rectangle; only then is the maximized state
      // dropped. A restore that ended with setBounds would leave a window that started maximized
      // in the normal state, and the Maximized pass would fail.
      FakeWindow::setBounds(b);
      st = WindowState::Normal;
    }
    void setState(WindowState s) override {
      if (st == WindowState::Maximized && s == WindowState::Normal) rect = beforeMaximized;
      // The rectangle is remembered only on the way into maximized, so maximizing again does not
      // overwrite it. Both conditions look at the old state, so the base setState, which replaces
      // it, has to run last.
      if (st != WindowState::Maximized && s == WindowState::Maximized) beforeMaximized = rect;
      FakeWindow::setState(s);
    }
  };
  for (const WindowState start : {WindowState::Normal, WindowState::Maximized}) {
    SCOPED_TRACE(std::string(platform::windowStateWord(start)));
    // A separate window, page and record are registered because the fixture's commands are bound
    // to a plain FakeWindow. Assigning this object to that one would copy the base fields and lose
    // the overrides.
    ManagedWindow managed;
    managed.st = start;
    test::PageSide side;
    platform::TWindowStateRecord saved;
    registerWindowCommands(side.dispatcher, side.env, managed, saved);
    // Hides the fixture's ask inside the loop, so that the requests go to this page and its
    // managed window.
    const auto ask = [&side](const char* type) { return side.one({{"type", type}, {"callbackId", "cb"}}); };
    EXPECT_EQ(ask("web.app.enterFullScreen"), "window.cb(true);");
    EXPECT_EQ(ask("web.app.exitFullScreen"), "window.cb(true);");
    EXPECT_EQ(managed.st, start);
    // A maximized window's rectangle is the window manager's to give.
    if (start == WindowState::Normal) EXPECT_EQ(managed.rect, WindowBounds(10, 20, 300, 200));
  }
}

// The record is filled before the first change to the window, so a failure at setBorder answers
// false but leaves a usable record with the original width of 300, from which a later exit can
// restore.
TEST_F(WindowCommandsTest, FailedEnterKeepsTheSavedRecord) {
  struct BreaksOnBorder : FakeWindow {
    // Throws without logging, and only here, so the reads that fill the record still succeed; the
    // failing flag would stop the very first of them.
    void setBorder(BorderStyle) override { throw std::runtime_error("no"); }
  } broken;
  test::PageSide side;
  platform::TWindowStateRecord saved;
  registerWindowCommands(side.dispatcher, side.env, broken, saved);
  EXPECT_EQ(side.one({{"type", "web.app.enterFullScreen"}, {"callbackId", "cb"}}), "window.cb(false);");
  EXPECT_TRUE(saved.saved);
  EXPECT_EQ(saved.width, 300);
}

} // namespace
} // namespace brn::bridge
