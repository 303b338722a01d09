#include "window/WindowPlacement.h"

#include "common/Text.h"
#include "dev/DevelopmentWindowPlace.h"
#include "services/UserHive.h"
#include "window/MainWindow.h"
#include "window/PlacementRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace brn::host {

namespace {

chrome::Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

} // namespace

void TWindowPlacement::ApplyInitialPlacement(bool resizable, bool fixedSize, int extraHeight) {
  const TProjectItem& s = W.Current();
  const chrome::ClientSize client = chrome::InitialClientSize(s.WinWidth, s.WinHeight, s.AppMargin);
  FAppMargin = client.margin;
  if (readrule::onIfTrue(s.WinFullScreen)) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      W.move(screen->availableGeometry().center() - W.rect().center());
    return;
  }
  W.resize(client.width, client.height + extraHeight);

  // The designed placement (centred on the screen) is what the saved values replace.
  const QScreen* primary = QGuiApplication::primaryScreen();
  auto centred = [&] {
    if (!primary) return W.pos();
    const chrome::Point p =
        chrome::CentredIn(ToRect(primary->availableGeometry()), W.size().width(), W.size().height());
    return QPoint(p.x, p.y);
  };
  const QPoint designed = centred();

  // The saved rectangle is the outer one; before the window manager has
  // framed the window its outer size is its client size, and the frame is
  // taken off once it is known (FitOuterSize).
  // A development run started again on its edited project opens where its
  // previous window was, whatever the settings say about placing it.
  if (const std::optional<QRect> previous = PreviousDevelopmentPlace()) {
    if (resizable) {
      FWantedOuterSize = previous->size();
      W.resize(FWantedOuterSize);
    }
    FWantedOuterPos = previous->topLeft();
    W.move(*FWantedOuterPos);
    if (fixedSize) W.setFixedSize(W.size());
    return;
  }

  constexpr int kAbsent = -1;
  platform::PerUserSettings user = UserSettingsFor(s);
  const bool readSize = resizable && readrule::onIfTrue(s.SaveUserWinPos);
  const platform::FormRect saved = user.ReadFormPosition({designed.x(), designed.y(), kAbsent, kAbsent}, readSize);
  if (readSize && saved.Width > 0 && saved.Height > 0) {
    FWantedOuterSize = QSize(saved.Width, saved.Height);
    W.resize(FWantedOuterSize);
  }

  if (readrule::onIfTrue(s.CenterWin)) {
    FWantedOuterPos = centred();
    W.move(*FWantedOuterPos);
  } else if (text::iequals(s.SaveUserWinPos, "false")) {
    // The window manager places the window.
  } else {
    // A position saved on a screen that is gone opens where it was designed to.
    std::vector<chrome::Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(ToRect(screen->availableGeometry()));
    const chrome::Rect wanted{saved.Left, saved.Top, W.size().width(), W.size().height()};
    FWantedOuterPos = chrome::ReachableOnScreens(wanted, areas) ? QPoint(saved.Left, saved.Top) : centred();
    W.move(*FWantedOuterPos);
  }
  if (fixedSize) W.setFixedSize(W.size());
}

void TWindowPlacement::RememberOuterRect() {
  // Only what the window had on screen counts: the toolkit learns the
  // frame while the window is shown, and a window taken off the screen is
  // put back where it was before the window manager framed it.
  if (!W.isVisible()) return;
  FLastOuterRect = W.frameGeometry();
  const QRect inner = W.geometry();
  FFrameMargins = QMargins(inner.left() - FLastOuterRect.left(), inner.top() - FLastOuterRect.top(),
                           FLastOuterRect.right() - inner.right(), FLastOuterRect.bottom() - inner.bottom());
  if (!(W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    KeepDevelopmentPlace(FLastOuterRect);
}

QRect TWindowPlacement::OuterRect() {
  if (W.isVisible()) return W.frameGeometry();
  // Hidden in the tray: where it was last seen; never shown: where it was put.
  return FLastOuterRect.isValid() ? FLastOuterRect : W.geometry();
}

void TWindowPlacement::FitOuterSize() {
  if (!FWantedOuterSize.isValid() || (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  RememberOuterRect();
  const QSize client = FWantedOuterSize.shrunkBy(FFrameMargins);
  if (client != W.size() && client.width() > 0 && client.height() > 0) W.resize(client);
}

void TWindowPlacement::FirstShown() {
  if (!(FWantedOuterSize.isValid() || FWantedOuterPos)) return;
  // The window manager frames the window some time after it is mapped and
  // tells it with configure events (Configured); each one fits the size to
  // the frame now known. The window stays transparent for its first second,
  // so the fitting is unseen; the bound ends it where no frame ever comes.
  // A window that starts maximized is fitted when it is first restored.
  FFitting = Fitting::AfterShow;
  FStartedFilling = W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  FitOuterSize();
  QTimer::singleShot(kFittingBoundMs, &W, [this] {
    if (FFitting != Fitting::AfterShow) return;
    FitOuterSize();
    FFitting = Fitting::None;
    if (FStartedFilling && (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    Forget();
  });
}

void TWindowPlacement::Forget() {
  FFitting = Fitting::None;
  FStartedFilling = false;
  FWantedOuterSize = QSize();
  FWantedOuterPos.reset();
}

void TWindowPlacement::PlacedByPage() { Forget(); }

void TWindowPlacement::StateChanged(Qt::WindowStates oldState) {
  if (!FStartedFilling || !(FWantedOuterSize.isValid() || FWantedOuterPos)) return;
  if (!(oldState & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  FStartedFilling = false;
  // Restored from the maximized start: the window manager gives back the
  // rectangle asked for before the frame was known, taken as the client's,
  // in the configure events that follow; each is answered with the saved
  // outer rectangle, until the bound.
  FFitting = Fitting::AfterRestore;
  FitRestored();
  QTimer::singleShot(kFittingBoundMs / 2, &W, [this] {
    if (FFitting != Fitting::AfterRestore) return;
    FitRestored();
    Forget();
  });
}

void TWindowPlacement::FitRestored() {
  if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  FitOuterSize();
  if (FWantedOuterPos && W.pos() != *FWantedOuterPos) W.move(*FWantedOuterPos);
}

void TWindowPlacement::HoldAt(std::function<QPoint()> where) {
  // A window mapped again (new window flags give a new native window) may be
  // placed where the window manager's own rules say, some time later, and
  // later still on a busy machine: the place is given again on its configure
  // events until the window is seen there, exposed, with the window manager
  // quiet. The place is worked out each time, as the frame may be known only
  // then.
  FHeldAt = std::move(where);
  const int hold = ++FHolds;
  FHeldFor.start();
  FConfiguredWhileHeld = false;
  Hold();
  CheckHold(hold);
}

void TWindowPlacement::CheckHold(int hold) {
  QTimer::singleShot(kHoldStillMs, &W, [this, hold] {
    if (hold != FHolds || !FHeldAt) return;
    const QWindow* native = W.windowHandle();
    const bool settled = !FConfiguredWhileHeld && W.isVisible() && native && native->isExposed() &&
                         W.pos() == FHeldAt();
    FConfiguredWhileHeld = false;
    Hold();
    if (settled || FHeldFor.elapsed() >= kHoldBoundMs) {
      FHeldAt = nullptr;
      return;
    }
    CheckHold(hold);
  });
}

void TWindowPlacement::Hold() {
  if (!FHeldAt || !W.isVisible()) return;
  if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  const QPoint wanted = FHeldAt();
  if (W.pos() != wanted) W.move(wanted);
}

void TWindowPlacement::Configured() {
  RememberOuterRect();
  if (FHeldAt) FConfiguredWhileHeld = true;
  if ((FFitting == Fitting::None && !FHeldAt) || FFitQueued) return;
  // Answered after the event, not inside it; a burst of events is answered once.
  FFitQueued = true;
  QTimer::singleShot(0, &W, [this] {
    FFitQueued = false;
    if (FFitting == Fitting::AfterShow) FitOuterSize();
    else if (FFitting == Fitting::AfterRestore) FitRestored();
    Hold();
  });
}

void TWindowPlacement::SaveUserWinPos(platform::PerUserSettings& user) {
  if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect outer = OuterRect();
  user.SaveFormPosition({outer.x(), outer.y(), outer.width(), outer.height()});
}

} // namespace brn::host
