#pragma once
// The display server the toolkit connects to (see window/DisplayPlatform.h).

namespace brn::host {

// Sets QT_QPA_PLATFORM to XWayland's "xcb" on a Wayland session that has
// XWayland, unless the person set it. Call before the application object.
void ChooseDisplayPlatform();

} // namespace brn::host
