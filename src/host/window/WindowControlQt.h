#pragma once
// The main window behind the page's window and application commands
// (platform::WindowControl): title, outer bounds, state, border style,
// the stored corner preference, and the window's own About box and
// minimize handling.
#include "platform/WindowControl.h"

#include <QMargins>
#include <QRect>

namespace brn::host {

class TfrmMain;

class TWindowControl : public platform::WindowControl {
public:
  explicit TWindowControl(TfrmMain& window);

  std::string title() override;
  void setTitle(const std::string& title) override;
  platform::WindowBounds bounds() override;
  void setBounds(const platform::WindowBounds& bounds) override;
  platform::WindowState state() override;
  void setState(platform::WindowState state) override;
  platform::BorderStyle border() override;
  void setBorder(platform::BorderStyle border) override;
  // X11 has no corner rounding: the preference is only kept and reported.
  platform::CornerPreference corners() override { return FCorners; }
  void setCorners(platform::CornerPreference corners) override { FCorners = corners; }
  // Kept and reported; the window manager places the window on this system.
  platform::PlacementMode placement() override { return FPlacement; }
  void setPlacement(platform::PlacementMode mode) override { FPlacement = mode; }
  std::pair<int, int> screenSize() override;
  void pause(std::chrono::milliseconds duration) override;
  void bringToFront() override;
  void minimizeApplication() override;
  void showAbout() override;
  std::vector<std::string> commandLine() override;

private:
  // The window manager's frame around the client area.
  QMargins FrameMargins();
  void AwaitFrame();
  void SettleAfterEnteringFilling(Qt::WindowStates filling, const QRect& plain);
  void SettleAfterLeavingFilling(const QRect& filled);
  void KeepFilling(Qt::WindowStates filling);

  TfrmMain& W;
  platform::CornerPreference FCorners = platform::CornerPreference::Default;
  platform::PlacementMode FPlacement = platform::PlacementMode::Designed;
  // The last style set, to tell apart the styles one set of window flags
  // stands for (single, dialog and tool window are all a fixed frame).
  platform::BorderStyle FBorder = platform::BorderStyle::Sizeable;
};

} // namespace brn::host
