// The window chrome's decisions: placement arithmetic, the popout trigger
// zones and positions, the drag panel's nudge, Help by PopupAction and the
// routing of the main browser's accelerator keys.
#include "window/ChromeRules.h"
#include "window/PlacementRules.h"

#include <gtest/gtest.h>

namespace brn::chrome {
namespace {

using platform::TEdgePosition;

// Checks the centring arithmetic and the rule for reusing a saved position. Centring gives one
// pixel less than plain halving on both axes: (1920 - 1020) / 2 is 450 and the result is 449, and
// (1040 - 620) / 2 is 210 and the result is 209. On the second monitor the offset of the area is
// added: 1920 + 540 - 1 = 2459.
TEST(WindowPlacement, CentresAndKnowsWhetherASavedPositionCanBeReached) {
  // A 1920 x 1040 work area (a task bar of 40 below), window 1020 x 620.
  EXPECT_EQ(CentredIn({0, 0, 1920, 1040}, 1020, 620), (Point{449, 209}));
  // Work area of a second monitor to the right.
  EXPECT_EQ(CentredIn({1920, 0, 1280, 1024}, 200, 100), (Point{2459, 461}));

  const std::vector<Rect> one{{0, 0, 1920, 1040}};
  // A rectangle is left, top, width and height, so the second area covers x from 1920 up to, but
  // not including, 3200.
  const std::vector<Rect> two{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  struct Case {
    Rect wanted;
    // Points to one of the two lists above, which have to outlive the table.
    const std::vector<Rect>* areas;
    // Width and height must each show at least 32 pixels, or the whole window if it is smaller. At
    // left 1889 there are 1920 - 1889 = 31 columns visible and the position is refused; at 1888
    // there are 32. A top of -590 with height 600 leaves 10 rows, too few although the width is
    // fine.
    bool reachable;
  } cases[] = {
      {{100, 100, 800, 600}, &one, true},
      // Saved on a monitor that is gone.
      {{2200, 100, 800, 600}, &one, false},
      {{2200, 100, 800, 600}, &two, true},
      // Only 31 pixels left on screen: too little to grab.
      {{1889, 100, 800, 600}, &one, false},
      {{1888, 100, 800, 600}, &one, true},
      // Above the screen with only its bottom edge showing.
      {{100, -590, 800, 600}, &one, false},
      // A window smaller than 32 pixels counts when all of it is visible.
      {{10, 10, 20, 20}, &one, true},
      {{-500, -500, 800, 600}, &one, true},
      {{-790, -590, 800, 600}, &one, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReachableOnScreens(c.wanted, *c.areas), c.reachable)
        << c.wanted.left << "," << c.wanted.top << " " << c.wanted.width << "x" << c.wanted.height;
}

// The three texts fall back separately: in the last row the width and margin cannot be read and
// become 900 and 30, while the height keeps its 480, giving 960 by 540. The margin counts twice
// per axis, so 900 + 2 * 30 = 960.
TEST(WindowPlacement, ClientSizeAddsTheMarginOnEverySideAndFallsBackToDefaults) {
  struct Case {
    const char *width, *height, *margin;
    // A margin of 0 is a real value and not a missing one, as the 640 by 480 row shows.
    int w, h, m;
  } cases[] = {
      {"900", "500", "30", 960, 560, 30},
      {"", "", "", 960, 560, 30},
      {"640", "480", "0", 640, 480, 0},
      {"wide", "480", "x", 960, 540, 30},
  };
  for (const Case& c : cases) {
    const ClientSize size = InitialClientSize(c.width, c.height, c.margin);
    EXPECT_EQ(size.width, c.w) << c.width;
    EXPECT_EQ(size.height, c.h) << c.height;
    EXPECT_EQ(size.margin, c.m) << c.margin;
  }
}

// Tries the pointer on both sides of each boundary. The slack widens the zone: at the left edge x
// may be at most 0 with one monitor and at most 10 with two.
TEST(PopoutMode, TriggerZonesByEdgeAndMonitorCount) {
  const Rect work{0, 0, 1920, 1040};
  EXPECT_EQ(PopoutSlack(1), 0);
  EXPECT_EQ(PopoutSlack(2), 10);
  struct Case {
    TEdgePosition edge;
    Point pointer;
    int monitors;
    // The edges are not symmetrical. On the right the zone starts at 1920 - 2 - slack, so at 1918
    // or 1908, while at the bottom it starts at 1040 - slack without the extra two pixels. With a
    // single monitor the pointer must therefore be at y 1040, one row past the work area.
    bool inZone;
  } cases[] = {
      {TEdgePosition::epLeft, {0, 500}, 1, true},
      {TEdgePosition::epLeft, {1, 500}, 1, false},
      {TEdgePosition::epLeft, {10, 500}, 2, true},
      {TEdgePosition::epLeft, {11, 500}, 2, false},
      {TEdgePosition::epTop, {900, 0}, 1, true},
      {TEdgePosition::epTop, {900, 1}, 1, false},
      // The right edge's zone begins two pixels in on a 1920-pixel area.
      {TEdgePosition::epRight, {1918, 500}, 1, true},
      {TEdgePosition::epRight, {1917, 500}, 1, false},
      {TEdgePosition::epRight, {1908, 500}, 2, true},
      {TEdgePosition::epRight, {1907, 500}, 2, false},
      {TEdgePosition::epBottom, {900, 1040}, 1, true},
      {TEdgePosition::epBottom, {900, 1039}, 1, false},
      {TEdgePosition::epBottom, {900, 1030}, 2, true},
  };
  for (const Case& c : cases) {
    const int slack = PopoutSlack(c.monitors);
    EXPECT_EQ(InPopoutTriggerZone(c.edge, c.pointer, work, slack), c.inZone)
        << int(c.edge) << " at " << c.pointer.x << "," << c.pointer.y << " monitors " << c.monitors;
    // The two functions must be exact opposites for the same input. A point that was in both or in
    // neither would make the window flicker or stay stuck.
    EXPECT_NE(AwayFromPopoutEdge(c.edge, c.pointer, work, slack), c.inZone);
  }
}

// The step depends on three things: whether the window is already up, whether the pointer is in
// the trigger zone and whether it is over the window. Hiding needs a window that is up and a
// pointer away from both.
TEST(PopoutMode, PopsUpOnceAndHidesOnlyWhenThePointerLeftEdgeAndWindow) {
  const Rect work{0, 0, 1920, 1040};
  const Rect window{0, 0, 400, 300}; // popped up at the left edge
  struct Case {
    Point pointer;
    // True while the popout is showing. The point 0,500 lies below the 300 pixel high window, so
    // in the second row it is the edge alone that keeps the window up.
    bool inForm;
    PopoutStep step;
  } cases[] = {
      {{0, 500}, false, PopoutStep::PopUp},
      // Already up: touching the edge again changes nothing.
      {{0, 500}, true, PopoutStep::None},
      // Away from the edge but over the window: it stays.
      {{200, 100}, true, PopoutStep::None},
      // Away and outside: back to the tray.
      {{900, 600}, true, PopoutStep::HideAgain},
      // Not up and away: nothing to do.
      {{900, 600}, false, PopoutStep::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecidePopoutStep(TEdgePosition::epLeft, c.pointer, work, 0, c.inForm, window), c.step)
        << c.pointer.x << "," << c.pointer.y << " inForm " << c.inForm;
}

// Left and top touch their own edge, right and bottom subtract the window size: 1920 - 400 = 1520
// and 1040 - 300 = 740. Only the top position is centred along its edge.
TEST(PopoutMode, PositionsAtEachEdgeOfThePrimaryWorkArea) {
  const Rect work{0, 0, 1920, 1040};
  EXPECT_EQ(PopoutPosition(TEdgePosition::epLeft, work, 400, 300), (Point{0, 0}));
  // An odd width shows the rounding: half of 401 is taken as 200, which gives 760.
  EXPECT_EQ(PopoutPosition(TEdgePosition::epTop, work, 401, 300), (Point{960 - 200, 0}));
  EXPECT_EQ(PopoutPosition(TEdgePosition::epRight, work, 400, 300), (Point{1520, 0}));
  EXPECT_EQ(PopoutPosition(TEdgePosition::epBottom, work, 400, 300), (Point{0, 740}));
}

TEST(DragPanel, ArrowKeysNudgeByFivePixels) {
  const Point p{100, 200};
  EXPECT_EQ(NudgedPosition(p, 'L'), (Point{95, 200}));
  EXPECT_EQ(NudgedPosition(p, 'U'), (Point{100, 195}));
  EXPECT_EQ(NudgedPosition(p, 'R'), (Point{105, 200}));
  EXPECT_EQ(NudgedPosition(p, 'D'), (Point{100, 205}));
  // A letter that is no direction leaves the point as it was.
  EXPECT_EQ(NudgedPosition(p, 'x'), p);
}

// The empty website is decided first, so Help does nothing there although the action is 2. Only 1,
// 2 and 3 have a meaning of their own; 4, an empty text, a word and an unknown number all lead to
// the default browser.
TEST(BuiltinMenus, HelpFollowsPopupAction) {
  struct Case {
    const char *website, *popupAction;
    HelpAction action;
  } cases[] = {
      {"", "2", HelpAction::Nothing},
      {"https://example.org", "1", HelpAction::Nothing},
      {"https://example.org", "2", HelpAction::ShowInMainWindow},
      {"https://example.org", "3", HelpAction::NewBrowserWindow},
      {"https://example.org", "4", HelpAction::DefaultBrowser},
      {"https://example.org", "", HelpAction::DefaultBrowser},
      {"https://example.org", "two", HelpAction::DefaultBrowser},
      {"https://example.org", "7", HelpAction::DefaultBrowser},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HelpActionFor(c.website, c.popupAction), c.action) << c.website << " / " << c.popupAction;
}

// The clicked flag flips, and only when it is switched on does it clear the other one. That is why
// both flags set by hand are not repaired at once: clicking Minimized turns it off and leaves
// Maximized on.
TEST(BuiltinMenus, StartMinimizedAndMaximizedExcludeEachOther) {
  struct Case {
    bool min, max;
    bool clickMinimized;
    bool minAfter, maxAfter;
  } cases[] = {
      // Start Minimized while Start Maximized is checked unchecks it.
      {false, true, true, true, false},
      {true, false, false, false, true},
      // Plain toggles.
      {false, false, true, true, false},
      {true, false, true, false, false},
      {false, true, false, false, false},
      // Both on (stored so by hand): only the clicked one toggles.
      {true, true, true, false, true},
      {true, true, false, true, false},
  };
  for (const Case& c : cases) {
    // Created anew for each row, so a toggle does not carry over into the next one.
    platform::PerUserChoices choices;
    choices.StartMinFlag = c.min;
    choices.StartMaxFlag = c.max;
    if (c.clickMinimized) ToggleStartMinimized(choices);
    else ToggleStartMaximized(choices);
    EXPECT_EQ(choices.StartMinFlag, c.minAfter) << c.min << c.max << c.clickMinimized;
    EXPECT_EQ(choices.StartMaxFlag, c.maxAfter) << c.min << c.max << c.clickMinimized;
  }
}

// The checks run in a fixed order and an early one can end the routing. F1 and Alt+W leave the
// drag panel unchanged even where the settings have one, since they are settled before the panel
// is looked at. Esc with EscExit comes before the developer keys, so Shift+Esc exits there but is
// blocked with plain settings.
TEST(AcceleratorKeys, RoutedInTheirOrder) {
  KeySettings plain;
  // Members not named in the braces keep their defaults, so the frameless settings differ from the
  // plain ones only in having a drag panel.
  KeySettings all{.useUrlInput = true, .escExit = true, .developer = true, .hasDragPanel = true};
  KeySettings frameless{.hasDragPanel = true};
  struct Case {
    const char* what;
    // The three flags are Ctrl, Alt and Shift in that order.
    KeyPress press;
    KeySettings settings;
    KeyAction action;
    // The panel change is separate from the action: the same key press can hide the panel and end
    // the program, or show the panel and still go on to the browser.
    DragPanelChange drag;
    // True means the key stops here and the browser does not get it. It says nothing about an
    // action: a blocked F12 is handled with no action, while Esc asks for the exit and is still
    // passed on.
    bool handled;
  } cases[] = {
      {"F1 always asks for help", {Key::F1, true, true, false}, all, KeyAction::Help, DragPanelChange::None, true},
      {"Alt+W asks for an address", {Key::W, false, true, false}, all, KeyAction::AskForAddress,
       DragPanelChange::None, true},
      {"Alt+W without the address input is swallowed", {Key::W, false, true, false}, plain, KeyAction::None,
       DragPanelChange::None, true},
      {"Ctrl+Alt+W is no address input", {Key::W, true, true, false}, frameless, KeyAction::None,
       DragPanelChange::ShowAndFocus, false},
      {"Ctrl+Alt shows the drag panel", {Key::Other, true, true, false}, frameless, KeyAction::None,
       DragPanelChange::ShowAndFocus, false},
      {"any other key hides it", {Key::Other, true, false, false}, frameless, KeyAction::None,
       DragPanelChange::Hide, false},
      {"no drag panel, no change", {Key::Other, true, true, false}, plain, KeyAction::None, DragPanelChange::None,
       false},
      {"Esc with EscExit ends the program, left to the browser", {Key::Escape, false, false, false}, all,
       KeyAction::Exit, DragPanelChange::Hide, false},
      {"Esc without EscExit goes on", {Key::Escape, false, false, false}, plain, KeyAction::None,
       DragPanelChange::None, false},
      {"Shift+Esc with EscExit still exits first", {Key::Escape, false, false, true}, all, KeyAction::Exit,
       DragPanelChange::Hide, false},
      {"Shift+Esc is a developer key", {Key::Escape, false, false, true}, plain, KeyAction::None,
       DragPanelChange::None, true},
      {"F12 blocked without developer mode", {Key::F12, false, false, false}, plain, KeyAction::None,
       DragPanelChange::None, true},
      {"F12 to the browser in developer mode", {Key::F12, false, false, false}, all, KeyAction::None,
       DragPanelChange::Hide, false},
      {"Alt+F4 blocked", {Key::F4, false, true, false}, plain, KeyAction::None, DragPanelChange::None, true},
      {"Ctrl+U blocked", {Key::U, true, false, false}, plain, KeyAction::None, DragPanelChange::None, true},
      {"Ctrl+Shift+U is not", {Key::U, true, false, true}, plain, KeyAction::None, DragPanelChange::None, false},
      {"Ctrl+Shift+I blocked", {Key::I, true, false, true}, plain, KeyAction::None, DragPanelChange::None, true},
      {"Ctrl+I is not", {Key::I, true, false, false}, plain, KeyAction::None, DragPanelChange::None, false},
      {"Ctrl+Shift+N blocked", {Key::N, true, false, true}, plain, KeyAction::None, DragPanelChange::None, true},
      {"Ctrl+Shift+Delete blocked", {Key::Delete, true, false, true}, plain, KeyAction::None,
       DragPanelChange::None, true},
      {"Ctrl+C (copy) is not a developer key", {Key::C, true, false, false}, plain, KeyAction::None,
       DragPanelChange::None, false},
  };
  for (const Case& c : cases) {
    const KeyRoute route = RouteAcceleratorKey(c.press, c.settings);
    // The three parts of the route are compared one by one, so a failure shows which of them is
    // wrong for the named key.
    EXPECT_EQ(route.action, c.action) << c.what;
    EXPECT_EQ(route.dragPanel, c.drag) << c.what;
    EXPECT_EQ(route.handled, c.handled) << c.what;
  }
}

} // namespace
} // namespace brn::chrome
