#pragma once
// Full screen as the page asks for it: the window's look is saved in a
// TWindowStateRecord, the frame is dropped, the window grows to the whole
// screen in five steps and is maximized (which a borderless window shows as
// covering the whole screen, the desktop's panels included); leaving puts
// back what the record holds.
#include "platform/WindowControl.h"
#include "platform/WindowWords.h"

namespace brn::platform {

// Saves state, border, bounds and placement into `record` (every call
// overwrites it, full screen or not), removes the border, animates to the
// screen's size and maximizes. An error after the save leaves the record
// as saved.
void EnterFullScreen(WindowControl& window, TWindowStateRecord& record);

// A restorable record gives back border, state, bounds and placement and is
// reset; otherwise the window becomes sizeable and normal.
void ExitFullScreen(WindowControl& window, TWindowStateRecord& record);

// Borderless and maximized, however it got there.
bool IsFullScreen(WindowControl& window);

} // namespace brn::platform
