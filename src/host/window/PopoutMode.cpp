#include "window/PopoutMode.h"

#include "window/MainWindow.h"

#include "common/HostLog.h"
#include "window/PlacementRules.h"
#include "window/TrayControl.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace brn::host {

TPopoutMode::TPopoutMode(TfrmMain& window) : QObject(&window), W(window) {
  FMouseTimer = new QTimer(this);
  FMouseTimer->setInterval(200);
  connect(FMouseTimer, &QTimer::timeout, this, &TPopoutMode::OnMouseTimerTick);
  W.ClientAreaWidget()->installEventFilter(this);
  W.WebPanelWidget()->installEventFilter(this);
}

void TPopoutMode::SetEnabled(bool on) {
  if (on) {
    FMouseTimer->start();
    return;
  }
  FMouseTimer->stop();
  if (W.windowFlags() & Qt::WindowStaysOnTopHint) {
    const bool visible = W.isVisible();
    W.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) W.show();
  }
}

void TPopoutMode::Stop() { FMouseTimer->stop(); }

bool TPopoutMode::eventFilter(QObject* watched, QEvent* event) {
  QWidget* client = W.ClientAreaWidget();
  // The pointer over the window's own surface (around the browser) counts
  // as being in the window.
  if (watched == client && event->type() == QEvent::Enter) W.SetMouseInForm(true);
  // Leaving the window straight from the page is not leaving the window's
  // own surface: the toolkit tells the client area right after the page's
  // panel, in the same dispatch, so a flag cleared once the loop comes
  // round tells the two apart.
  if (watched == W.WebPanelWidget() && event->type() == QEvent::Leave) {
    FPointerLeftPage = true;
    QTimer::singleShot(0, this, [this] { FPointerLeftPage = false; });
  }
  if (watched == client && event->type() == QEvent::Leave && !FPointerLeftPage &&
      !W.frameGeometry().contains(QCursor::pos()))
    W.SetMouseInForm(false);
  return QObject::eventFilter(watched, event);
}

void TPopoutMode::OnMouseTimerTick() { CheckMousePosition(W.Choices().EdgePosition); }

void TPopoutMode::CheckMousePosition(platform::TEdgePosition edge) {
  // The timer waits while a check runs, so checks never overlap.
  FMouseTimer->stop();
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) {
    const QRect area = primary->availableGeometry();
    const QPoint pointer = QCursor::pos();
    const QRect outer = W.frameGeometry();
    const chrome::PopoutStep step = chrome::DecidePopoutStep(
        edge, {pointer.x(), pointer.y()}, {area.x(), area.y(), area.width(), area.height()},
        chrome::PopoutSlack(int(QGuiApplication::screens().size())), W.MouseInForm(),
        {outer.x(), outer.y(), outer.width(), outer.height()});
    if (step == chrome::PopoutStep::PopUp) {
      if (edge == platform::TEdgePosition::epRight) DebugOutput(QStringLiteral("Triggering right edge popup"));
      W.BringTheWindowUp();
      W.SetMouseInForm(true);
    } else if (step == chrome::PopoutStep::HideAgain) {
      // Back to the tray only when the user's tray hiding is on.
      W.Tray().MinimizeHandler();
      W.SetMouseInForm(false);
    }
  }
  if (W.Choices().UsePopOutFlag) FMouseTimer->start();
}

} // namespace brn::host
