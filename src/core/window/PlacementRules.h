#pragma once
// Where the main window goes, without a display: the centred position, the
// check that a saved position is still on a screen, the popout edge
// positions and the popout trigger zones. Rectangles have exclusive right
// and bottom edges (right = left + width), as screen work areas are given.
#include "platform/PerUserSettings.h"

#include <vector>

namespace brn::chrome {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool contains(Point p) const { return p.x >= left && p.x < right() && p.y >= top && p.y < bottom(); }
  bool operator==(const Rect&) const = default;
};

// The top left corner that centres a window of the size on the area.
Point CentredIn(const Rect& area, int width, int height);

// True when enough of the rectangle lies on one of the screens' work areas
// to grab it again: 32 pixels each way (or all of a smaller rectangle).
bool ReachableOnScreens(const Rect& wanted, const std::vector<Rect>& workAreas);

// The client size of a new window: the configured page size with the
// application margin on every side. Unreadable settings use the defaults
// (900 x 500, margin 30).
struct ClientSize {
  int width = 0;
  int height = 0;
  int margin = 0;
};
ClientSize InitialClientSize(const std::string& winWidth, const std::string& winHeight, const std::string& appMargin);

// Where a window popped up by the popout mode is put on the primary work
// area, by edge.
Point PopoutPosition(platform::TEdgePosition edge, const Rect& workArea, int width, int height);

// The popout trigger zone: the pointer touches the edge (within `slack`
// pixels, 10 with two or more monitors, else 0).
int PopoutSlack(int monitorCount);
bool InPopoutTriggerZone(platform::TEdgePosition edge, Point pointer, const Rect& workArea, int slack);
// The pointer has left the edge again (the complement of the zone).
bool AwayFromPopoutEdge(platform::TEdgePosition edge, Point pointer, const Rect& workArea, int slack);

// What one popout check does.
enum class PopoutStep { None, PopUp, HideAgain };
// `inForm` is true while the mode has popped the window up; `windowRect` is
// the window's outer rectangle.
PopoutStep DecidePopoutStep(platform::TEdgePosition edge, Point pointer, const Rect& workArea, int slack, bool inForm,
                            const Rect& windowRect);

// The window moved by the drag panel's arrow keys: 5 pixels per press.
// `key` is one of 'L', 'U', 'R', 'D'; anything else leaves it.
Point NudgedPosition(Point topLeft, char key);

} // namespace brn::chrome
