#include "window/TrayControl.h"

#include "common/Text.h"
#include "window/MainWindow.h"

#include "window/PlacementRules.h"
#include "window/WindowPlacement.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>

namespace brn::host {

TTrayControl::TTrayControl(TfrmMain& window) : QObject(&window), W(window) {
  TrayIcon1 = new QSystemTrayIcon(&window);
  TrayIsStatusNotifier();
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // An XEmbed tray reports the first click of a double click as Trigger
    // too; a StatusNotifierItem host reports its one activation as Trigger
    // only, so there that is what brings the window back.
    if (reason == QSystemTrayIcon::DoubleClick || (reason == QSystemTrayIcon::Trigger && TrayIsStatusNotifier()))
      BringTheWindowUp();
  });
}

bool TrayIsStatusNotifier() {
  // Qt picks the D-Bus tray once, when a watcher is on the session bus at
  // the first tray icon; the answer is taken at the same moment and kept.
  static const bool statusNotifier = [] {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
  }();
  return statusNotifier;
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
    // At the popout edge of the primary work area.
    const auto popoutPlace = [this]() -> QPoint {
      const QScreen* primary = QGuiApplication::primaryScreen();
      if (!primary) return W.pos();
      const QRect area = primary->availableGeometry();
      const QRect outer = W.frameGeometry();
      const chrome::Point p = chrome::PopoutPosition(
          W.Choices().EdgePosition, {area.x(), area.y(), area.width(), area.height()}, outer.width(), outer.height());
      return {p.x, p.y};
    };
    if (W.Choices().UsePopOutFlag) W.move(popoutPlace());
    W.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    W.show();
    W.setWindowState(W.LastState() & Qt::WindowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    W.raise();
    W.activateWindow();
    if (W.Choices().UsePopOutFlag) W.Placement().HoldAt(popoutPlace);
  } else if (W.isMinimized()) {
    // Minimized but not in the tray (without "Minimize to System Tray").
    W.setWindowState(W.windowState() & ~Qt::WindowMinimized);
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
