#pragma once
// The main window as the page's window and application commands drive it.
// Every method may throw (std::exception) when the window cannot do it; the
// commands turn that into their failure reply.
#include "platform/WindowWords.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace brn::platform {

class WindowControl {
public:
  virtual ~WindowControl() = default;

  virtual std::string title() = 0;
  virtual void setTitle(const std::string& title) = 0;

  // Outer bounds, frame included.
  virtual WindowBounds bounds() = 0;
  virtual void setBounds(const WindowBounds& bounds) = 0;

  // A state the vocabulary has no word for reads as normal.
  virtual WindowState state() = 0;
  virtual void setState(WindowState state) = 0;

  virtual BorderStyle border() = 0;
  virtual void setBorder(BorderStyle border) = 0;

  // Stored whether or not the system can round corners; reported as stored.
  virtual CornerPreference corners() = 0;
  virtual void setCorners(CornerPreference corners) = 0;

  virtual PlacementMode placement() = 0;
  virtual void setPlacement(PlacementMode mode) = 0;

  // Width and height of the screen the window is on.
  virtual std::pair<int, int> screenSize() = 0;
  // Blocks the calling thread, handling no messages (animation steps).
  virtual void pause(std::chrono::milliseconds duration) = 0;
  // Raises the window and gives it the input focus.
  virtual void bringToFront() = 0;

  // Minimizes the application as a whole, so its own minimize handling
  // (hiding to the tray, ...) takes part.
  virtual void minimizeApplication() = 0;
  // Handles pending window messages, then shows the About box modally;
  // returns once it is closed.
  virtual void showAbout() = 0;
  // The process's command line, the program's own path first.
  virtual std::vector<std::string> commandLine() = 0;
};

} // namespace brn::platform
