#pragma once
// The frame the window manager drew around a top-level window, read from
// the window's own _NET_FRAME_EXTENTS property on the X server. The
// toolkit's own copy of the frame is refreshed only on configure events,
// which a window manager need not send after framing a new native window.
#include <QMargins>

#include <optional>

class QWidget;

namespace brn::host::x11 {

// The frame in the toolkit's pixels; nothing when the display is not X11
// or the window manager never framed this native window. Before the window
// manager has mapped a new native window the value may still be stale.
std::optional<QMargins> FrameExtents(const QWidget& window);

// Whether the window manager says it keeps _NET_FRAME_EXTENTS up to date;
// when it does not, waiting for the property would be in vain.
bool WindowManagerReportsFrames();

} // namespace brn::host::x11
