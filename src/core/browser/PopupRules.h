#pragma once
// What happens to a page's request for a new window (a link with a
// new-window target, window.open), where a pop-up window goes and what its
// caption reads. The host's pop-up router and child window follow these.
#include <optional>
#include <string>
#include <string_view>

namespace brn::popup {

enum class Action {
  Refuse,           // no window
  SameBrowser,      // the requesting browser navigates to the address
  NewBrowserWindow, // a new window of the default web browser
  DefaultBrowser,   // the system's handler for the address
  ChildWindow,      // a pop-up window of the host itself
};

// A request in the main browser, by PopupAction compared exactly: "1" refuse,
// "2" same browser, "3" new browser window, "4" default browser, "5" child
// window; anything else (empty included) the default browser.
Action mainWindowAction(std::string_view popupAction);

// A request inside a pop-up window: "2" its own browser, "5" a further child
// window; anything else is refused (never the default browser), and so is
// everything once the main window is gone.
Action popupWindowAction(std::string_view popupAction, bool mainWindowExists);

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Window features of the request. The browser reports them as one
// rectangle with zeros for what the page left out: a size is given when
// both width and height are above zero, a position when left or top is not
// zero.
struct Features {
  std::optional<std::pair<int, int>> position; // left, top
  std::optional<std::pair<int, int>> size;     // width, height
};
Features featuresFromRequestedGeometry(const Rect& requested);

struct Placement {
  std::optional<std::pair<int, int>> position; // of the browser area
  std::optional<std::pair<int, int>> size;     // of the browser area
  // The window is placed as a whole (outer rectangle of the owner's size
  // rule): set when the 80 % default applies.
  std::optional<Rect> window;
  std::string logLine; // the debug line of the size decision, or empty
};

// Where the pop-up goes. A given size is the browser area's; without one a
// window of 80 % of the owner's width and height is centred on the owner. A given position places
// the browser area there and wins over the centring.
Placement placePopup(const Features& features, const std::optional<Rect>& owner);

// 80 % of a length, rounded to the nearest integer (4/5 of an integer is
// never exactly halfway, so no tie rule is needed).
int eightyPercent(int length);

// The pop-up's caption after its document title changed, by TitleType
// (exact): "0" the application title, "1" the document title, "2" the
// window title + " : " + the document title, other unchanged.
std::string popupCaption(std::string_view titleType, std::string_view appTitle, std::string_view winTitle,
                         std::string_view docTitle, std::string_view currentCaption);

// The first caption: AppTitle for a pop-up of the main window, AppTitle +
// " : " + address for one opened by another pop-up.
std::string initialCaption(std::string_view appTitle, const std::string* fromPopupAddress);

} // namespace brn::popup
