#include "platform/FullScreen.h"

namespace brn::platform {

void EnterFullScreen(WindowControl& window, TWindowStateRecord& record) {
  const WindowBounds before = window.bounds();
  record.state = window.state();
  record.border = window.border();
  record.left = before.left;
  record.top = before.top;
  record.width = before.width;
  record.height = before.height;
  record.position = window.placement();
  record.saved = true;

  window.setBorder(BorderStyle::None);
  const auto [screenWidth, screenHeight] = window.screenSize();
  // Read again: dropping the frame may have moved or resized the window.
  const WindowBounds start = window.bounds();
  const auto steps = fullScreenSteps(start, screenWidth, screenHeight);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    window.setBounds(steps[i]);
    if (i + 1 < steps.size()) window.pause(std::chrono::milliseconds(10));
  }
  window.setState(WindowState::Maximized);
  window.bringToFront();
}

void ExitFullScreen(WindowControl& window, TWindowStateRecord& record) {
  if (!record.restorable()) {
    window.setBorder(BorderStyle::Sizeable);
    window.setState(WindowState::Normal);
    return;
  }
  window.setBorder(record.border);
  // A window manager takes a new rectangle as the end of maximized: a
  // maximized window gets its state back and keeps the rectangle the
  // window manager holds for it.
  if (record.state == WindowState::Normal) {
    window.setState(record.state);
    window.setBounds({record.left, record.top, record.width, record.height});
  } else {
    window.setState(record.state);
  }
  window.setPlacement(record.position);
  record.reset();
}

bool IsFullScreen(WindowControl& window) {
  return window.border() == BorderStyle::None && window.state() == WindowState::Maximized;
}

} // namespace brn::platform
