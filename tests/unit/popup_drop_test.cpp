// Pop-up decisions (which action, where the window goes, its caption) and
// the file-drop event script, the latter run for real in node.
#include "bridge/FileDropEvent.h"
#include "browser/PopupRules.h"
#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace brn;
using popup::Action;

TEST(PopupRules, ActionByPopupActionInMainWindowAndInPopups) {
  struct Case {
    const char* setting;
    Action main, inPopup;
  } cases[] = {
      {"1", Action::Refuse, Action::Refuse},
      {"2", Action::SameBrowser, Action::SameBrowser},
      {"3", Action::NewBrowserWindow, Action::Refuse},
      // Inside a pop-up the default browser is never used.
      {"4", Action::DefaultBrowser, Action::Refuse},
      {"5", Action::ChildWindow, Action::ChildWindow},
      {"", Action::DefaultBrowser, Action::Refuse},
      {"9", Action::DefaultBrowser, Action::Refuse},
      // Compared exactly.
      {" 5", Action::DefaultBrowser, Action::Refuse},
      {"05", Action::DefaultBrowser, Action::Refuse},
      {"5 ", Action::DefaultBrowser, Action::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(popup::mainWindowAction(c.setting), c.main) << '"' << c.setting << '"';
    EXPECT_EQ(popup::popupWindowAction(c.setting, true), c.inPopup) << '"' << c.setting << '"';
    EXPECT_EQ(popup::popupWindowAction(c.setting, false), Action::Refuse) << '"' << c.setting << '"';
  }
}

TEST(PopupRules, PlacementFromWindowFeaturesOrTheOwner) {
  using P = std::pair<int, int>;
  const popup::Rect owner{100, 50, 1000, 700};
  struct Case {
    const char* what;
    popup::Rect requested;
    std::optional<popup::Rect> owner;
    std::optional<P> position, size;
    std::optional<popup::Rect> window;
    const char* log;
  } cases[] = {
      {"nothing given: 80 % centred", {0, 0, 0, 0}, owner, {}, {}, popup::Rect{200, 120, 800, 560},
       "Child form using default size (80% of parent): 800x560"},
      {"size given", {0, 0, 400, 300}, owner, {}, P{400, 300}, {}, "Child form using WindowFeatures size: 400x300"},
      {"position and size", {30, 40, 400, 300}, owner, P{30, 40}, P{400, 300}, {},
       "Child form using WindowFeatures size: 400x300"},
      // A position alone keeps the default size; the page's position wins.
      {"position only", {30, 40, 0, 0}, owner, P{30, 40}, {}, popup::Rect{200, 120, 800, 560},
       "Child form using default size (80% of parent): 800x560"},
      {"only a width is no size", {0, 0, 400, 0}, owner, {}, {}, popup::Rect{200, 120, 800, 560},
       "Child form using default size (80% of parent): 800x560"},
      // 80 % of 1001 = 800.8 -> 801, of 699 = 559.2 -> 559; centring divides down.
      {"rounding", {0, 0, 0, 0}, popup::Rect{0, 0, 1001, 699}, {}, {}, popup::Rect{100, 70, 801, 559},
       "Child form using default size (80% of parent): 801x559"},
      {"no owner, nothing given", {0, 0, 0, 0}, std::nullopt, {}, {}, {}, ""},
  };
  for (const auto& c : cases) {
    const popup::Placement p = popup::placePopup(popup::featuresFromRequestedGeometry(c.requested), c.owner);
    EXPECT_EQ(p.position, c.position) << c.what;
    EXPECT_EQ(p.size, c.size) << c.what;
    EXPECT_EQ(p.window, c.window) << c.what;
    EXPECT_EQ(p.logLine, c.log) << c.what;
  }
  for (int v : {0, 1, 2, 3, 4, 5, 7, 8, 13, 1280, 1281, 1283}) {
    const double exact = v * 0.8;
    EXPECT_LE(std::abs(popup::eightyPercent(v) - exact), 0.5) << v;
  }
}

TEST(PopupRules, CaptionsByTitleType) {
  struct Case {
    const char* type;
    const char* caption;
  } cases[] = {
      {"0", "App"}, {"1", "Doc"}, {"2", "Win : Doc"}, {"", "Old"}, {"3", "Old"}, {" 1", "Old"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(popup::popupCaption(c.type, "App", "Win", "Doc", "Old"), c.caption) << '"' << c.type << '"';
  EXPECT_EQ(popup::initialCaption("App", nullptr), "App");
  const std::string address = "file:///more.html";
  EXPECT_EQ(popup::initialCaption("App", &address), "App : file:///more.html");
}

namespace {
bool haveNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

// Runs `script` in node with a window whose events record onFileDrop's
// argument; returns what the handler got (JSON) or the error text.
std::string runDropScript(const std::string& script, bool withHandler) {
  brn::test::TempDir dir;
  const std::string js = dir.file("drop.js");
  std::string prelude = "var window = { web: { events: { onFileDrop: null } } };\n";
  if (withHandler)
    prelude += "window.web.events.onFileDrop = function (p) { console.log(JSON.stringify({ n: arguments.length, "
               "array: Array.isArray(p), paths: p })); };\n";
  brn::test::writeFile(js, prelude + script + "\n");
  return brn::test::runCommandLine("node " + brn::test::shellQuoted(js)).output;
}
} // namespace

TEST(FileDropEvent, PagesReceiveTheExactPathsAsOneArray) {
  EXPECT_EQ(bridge::FileDropEventScript({}), "") << "nothing dropped raises nothing";
  EXPECT_EQ(bridge::FileDropArrayLiteral({"/a/b.txt", "C:\\Data\\a.txt"}), R"(["/a/b.txt","C:\\Data\\a.txt"])");
  const std::string script = bridge::FileDropEventScript({"/x/a.txt"});
  EXPECT_EQ(script.rfind("if (window.web && window.web.events &&     typeof window.web.events.onFileDrop === "
                         "\"function\") {  window.web.events.onFileDrop([",
                         0),
            0u);
  if (!haveNode()) GTEST_SKIP() << "node is not installed";
  const std::vector<std::string> paths = {
      "/home/me/plain.txt", "/tmp/it's \"quoted\".txt", "/tmp/back\\slash\\.txt", "/tmp/line\nbreak\r\n.txt",
      "/tmp/ünï cödé 文件.txt", "/tmp/</script>.html", "/tmp/tab\there",
  };
  const auto got = nlohmann::json::parse(runDropScript(bridge::FileDropEventScript(paths), true));
  EXPECT_EQ(got["n"], 1);
  EXPECT_TRUE(got["array"].get<bool>());
  EXPECT_EQ(got["paths"].get<std::vector<std::string>>(), paths);
  // Without a handler the script does nothing and raises no error.
  EXPECT_EQ(runDropScript(bridge::FileDropEventScript(paths), false), "");
}
