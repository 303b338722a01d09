#pragma once
// The page's notifications. Each one gets a tray icon of its own that
// shows the balloon and goes away after six seconds; a click on the balloon
// reports the notification's name to the page. Desktops without a system
// tray get the notification through the desktop notification service
// (org.freedesktop.Notifications) instead, with the same click report.
#include "platform/NotificationService.h"

#include <QObject>
#include <QHash>
#include <QString>

namespace brn::host {

class TfrmMain;

class TNotificationService : public QObject, public platform::NotificationService {
  Q_OBJECT
public:
  explicit TNotificationService(TfrmMain& window);

  // Throws std::runtime_error when the desktop can show no notification.
  void show(const platform::Notification& notification) override;

  // The name of the most recent notification; empty until the first.
  const QString& LastNotificationName() const { return FLastNotificationName; }

private slots:
  void DBusActionInvoked(uint id, const QString& actionKey);
  void DBusNotificationClosed(uint id, uint reason);

private:
  void ShowInTray(const platform::Notification& n);
  void ShowOverDBus(const platform::Notification& n);
  void NotificationClicked(const QString& name);
  // Every event of a notification icon brings a minimized window back to
  // the front (a hidden one stays in the tray).
  void RaiseMainWindow();

  TfrmMain& FWindow;
  QString FLastNotificationName;
  QHash<uint, QString> FDBusNames; // shown over D-Bus: id → name
  bool FDBusConnected = false;
};

} // namespace brn::host
