/*
 * Window geometry worked out from plain numbers, with nothing remembered between calls. For the
 * popout mode, the caller passes the slack and inForm to DecidePopoutStep on each check, so it
 * must itself track whether the window is popped up. Both directions rest on InPopoutTriggerZone,
 * so one pointer position never counts as at the edge and away from it.
 */
#include "window/PlacementRules.h"

#include "settings/ProjectItem.h"

#include <algorithm>

namespace brn::chrome {

using platform::TEdgePosition;

Point CentredIn(const Rect& area, int width, int height) {
  // The area's centre pixel, then half the window to the left and up.
  const long long cx = (2LL * area.left + area.width - 1) / 2;
  const long long cy = (2LL * area.top + area.height - 1) / 2;
  // A 900 x 500 window on a 1920 x 1080 area at 0,0 has centre 959,539 and corner 509,289.
  return {int(cx - width / 2), int(cy - height / 2)};
}

bool ReachableOnScreens(const Rect& wanted, const std::vector<Rect>& workAreas) {
  const int needW = std::min(32, wanted.width);
  const int needH = std::min(32, wanted.height);
  for (const Rect& area : workAreas) {
    const int w = std::min(area.right(), wanted.right()) - std::max(area.left, wanted.left);
    const int h = std::min(area.bottom(), wanted.bottom()) - std::max(area.top, wanted.top);
    // The overlap must suffice on a single screen; parts on two screens are not added up. The
    // tests against 0 reject an empty rectangle, whose needed size of 0 would otherwise be met.
    if (w > 0 && h > 0 && w >= needW && h >= needH) return true;
  }
  return false;
}

ClientSize InitialClientSize(const std::string& winWidth, const std::string& winHeight, const std::string& appMargin) {
  ClientSize size;
  size.margin = readrule::integer(appMargin, 30);
  // The margin counts twice, once per side: the defaults give 900 + 60 = 960 by 500 + 60 = 560.
  size.width = readrule::integer(winWidth, 900) + 2 * size.margin;
  size.height = readrule::integer(winHeight, 500) + 2 * size.margin;
  return size;
}

Point PopoutPosition(TEdgePosition edge, const Rect& w, int width, int height) {
  switch (edge) {
  case TEdgePosition::epLeft: return {0, 0};
  case TEdgePosition::epTop: return {w.width / 2 - width / 2, 0};
  case TEdgePosition::epRight: return {w.right() - width, 0};
  case TEdgePosition::epBottom: return {0, w.bottom() - height};
  }
  return {0, 0};
}

int PopoutSlack(int monitorCount) { return monitorCount >= 2 ? 10 : 0; }

bool InPopoutTriggerZone(TEdgePosition edge, Point p, const Rect& w, int m) {
  switch (edge) {
  case TEdgePosition::epLeft: return p.x <= w.left + m;
  case TEdgePosition::epTop: return p.y <= w.top + m;
  // With right() 1920 and slack 0 the zone starts at x = 1918.
  case TEdgePosition::epRight: return p.x >= w.right() - m - 2;
  case TEdgePosition::epBottom: return p.y >= w.bottom() - m;
  }
  return false;
}

bool AwayFromPopoutEdge(TEdgePosition edge, Point p, const Rect& w, int m) {
  return !InPopoutTriggerZone(edge, p, w, m);
}

PopoutStep DecidePopoutStep(TEdgePosition edge, Point pointer, const Rect& workArea, int slack, bool inForm,
                            const Rect& windowRect) {
  if (InPopoutTriggerZone(edge, pointer, workArea, slack) && !inForm) return PopoutStep::PopUp;
  // Leaving the edge is not enough: the window stays while the pointer is over it.
  if (inForm && AwayFromPopoutEdge(edge, pointer, workArea, slack) && !windowRect.contains(pointer))
    return PopoutStep::HideAgain;
  return PopoutStep::None;
}

Point NudgedPosition(Point p, char key) {
  switch (key) {
  case 'L': return {p.x - 5, p.y};
  case 'U': return {p.x, p.y - 5};
  case 'R': return {p.x + 5, p.y};
  case 'D': return {p.x, p.y + 5};
  default: return p;
  }
}

} // namespace brn::chrome
