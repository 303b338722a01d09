#pragma once
// TWindowPlacement: where the main window opens and how big it is, the
// outer rectangle as last seen on screen (also while hidden in the tray),
// and saving it per user on close.
#include "platform/PerUserSettings.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace brn::host {

class TfrmMain;

class TWindowPlacement {
public:
  explicit TWindowPlacement(TfrmMain& window) : W(window) {}

  // Initial placement and size (construction, after the border and state
  // settings). `resizable`: WinResizable is "True"; `fixedSize`: the frame
  // may not be resized at all; `extraHeight`: the debug list below the page.
  void ApplyInitialPlacement(bool resizable, bool fixedSize, int extraHeight);
  // The application margin around the page (AppMargin, default 30).
  int AppMargin() const { return FAppMargin; }

  // The outer rectangle and frame as last seen on screen.
  void RememberOuterRect();
  // The outer rectangle, frame included (also while hidden in the tray).
  QRect OuterRect();
  // Gives the window the saved outer size once the window manager's frame is known.
  void FitOuterSize();
  // The window was shown for the first time.
  void FirstShown();
  // The window moved or was resized (a configure event from the window manager).
  void Configured();
  // Keeps the window's outer top-left at `where()` until the window manager
  // has shown it there and left it still for a moment (at most a bound).
  void HoldAt(std::function<QPoint()> where);
  // The page gave the window a rectangle of its own: the saved one is no
  // longer fitted, nor given back when a maximized start is restored.
  void PlacedByPage();
  // The window state changed from `oldState`.
  void StateChanged(Qt::WindowStates oldState);
  // SaveUserWinPos: the outer rectangle goes to the per-user store unless
  // the window fills the screen.
  void SaveUserWinPos(platform::PerUserSettings& user);

private:
  // After the first show, and after the first restore of a window that
  // started maximized, the saved rectangle is fitted on every configure
  // event, until the bound.
  enum class Fitting { None, AfterShow, AfterRestore };
  static constexpr int kFittingBoundMs = 950;
  // A held window counts as placed once it is on screen at its place with
  // no configure event for this long; the bound ends the hold regardless.
  static constexpr int kHoldStillMs = 300;
  static constexpr int kHoldBoundMs = 4000;
  void FitRestored();
  void Hold();
  void CheckHold(int hold);
  void Forget();

  TfrmMain& W;
  Fitting FFitting = Fitting::None;
  // The window was maximized or full screen when first shown: the saved
  // rectangle waits for its first restore.
  bool FStartedFilling = false;
  bool FFitQueued = false;
  std::function<QPoint()> FHeldAt;
  int FHolds = 0; // counts holds, so that only the last one's checks end it
  QElapsedTimer FHeldFor;
  bool FConfiguredWhileHeld = false;
  int FAppMargin = 30;
  // The outer size and position the window was placed at, to be fitted
  // once the window manager's frame is known.
  QSize FWantedOuterSize;
  std::optional<QPoint> FWantedOuterPos;
  QMargins FFrameMargins; // the frame as last seen on screen
  QRect FLastOuterRect;   // the outer rectangle as last seen on screen
};

} // namespace brn::host
