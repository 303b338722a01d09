#include "window/TrayControl.h"

#include "common/Text.h"
#include "window/MainWindow.h"

#include "window/PlacementRules.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>

namespace brn::host {

TTrayControl::TTrayControl(TfrmMain& window) : QObject(&window), W(window) {
  TrayIcon1 = new QSystemTrayIcon(&window);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) BringTheWindowUp();
  });
}

void TTrayControl::SetUp() {
  const TProjectItem& s = W.Current();
  TrayIcon1->setToolTip(QString::fromStdString(s.WinTitle));
  QIcon icon = W.windowIcon();
  if (icon.isNull()) icon = W.style()->standardIcon(QStyle::SP_ComputerIcon);
  TrayIcon1->setIcon(icon);
}

void TTrayControl::BringTheWindowUp() {
  if (!W.isVisible()) {
    TrayIcon1->setVisible(false);
    W.show();
    if (W.Choices().UsePopOutFlag) {
      // At the popout edge of the primary work area.
      if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect area = primary->availableGeometry();
        const QRect outer = W.frameGeometry();
        const chrome::Point p = chrome::PopoutPosition(
            W.Choices().EdgePosition, {area.x(), area.y(), area.width(), area.height()}, outer.width(), outer.height());
        W.move(p.x, p.y);
      }
    }
    W.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    W.show();
    W.setWindowState(W.LastState() & Qt::WindowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    W.raise();
    W.activateWindow();
  }
  // A window brought back is a normal window, even one set to stay on top.
  if (W.windowFlags() & Qt::WindowStaysOnTopHint) {
    W.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    W.show();
  }
}

void TTrayControl::MinimizeHandler() {
  // A desktop without a tray could never bring a hidden window back.
  if (!text::iequals(W.Current().UseTrayIcon, "true") || !W.Choices().MinToTrayFlag ||
      !QSystemTrayIcon::isSystemTrayAvailable() || !W.isVisible())
    return;
  if (!W.isMinimized()) W.setWindowState(W.windowState() | Qt::WindowMinimized);
  TrayIcon1->show();
  W.hide();
}

void TTrayControl::HideToTray() {
  // Without a tray a hidden window could never be brought back: it is
  // minimized instead, as a start minimized to the tray is.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    W.showMinimized();
    return;
  }
  W.hide();
  TrayIcon1->show();
}

} // namespace brn::host
