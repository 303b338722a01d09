#include "window/TrayControl.h"

#include "common/Text.h"
#include "window/MainWindow.h"

#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>

namespace brn::host {

TTrayControl::TTrayControl(TfrmMain& window) : QObject(&window), W(window) {
  TrayIcon1 = new QSystemTrayIcon(&window);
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

void TTrayControl::MinimizeHandler() { W.showMinimized(); }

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
