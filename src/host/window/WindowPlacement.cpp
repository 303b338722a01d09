#include "window/WindowPlacement.h"

#include "common/Text.h"
#include "services/UserHive.h"
#include "window/MainWindow.h"
#include "window/PlacementRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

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
  // The frame arrives some time after the window is mapped; the window
  // stays transparent for its first second, so the fitting is unseen.
  // A window that starts maximized is fitted when it is first restored.
  for (int ms : {0, 100, 250, 500, 900}) QTimer::singleShot(ms, &W, [this] { FitOuterSize(); });
  QTimer::singleShot(950, &W, [this] {
    if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    FWantedOuterSize = QSize();
    FWantedOuterPos.reset();
  });
}

void TWindowPlacement::StateChanged(Qt::WindowStates oldState) {
  if (!(FWantedOuterSize.isValid() || FWantedOuterPos)) return;
  if (!(oldState & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  // Restored from the maximized start: the window manager gives back the
  // rectangle asked for before the frame was known, taken as the client's.
  QTimer::singleShot(100, &W, [this] {
    FitOuterSize();
    if (FWantedOuterPos) W.move(*FWantedOuterPos);
    FWantedOuterSize = QSize();
    FWantedOuterPos.reset();
  });
}

void TWindowPlacement::SaveUserWinPos(platform::PerUserSettings& user) {
  if (W.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect outer = OuterRect();
  user.SaveFormPosition({outer.x(), outer.y(), outer.width(), outer.height()});
}

} // namespace brn::host
