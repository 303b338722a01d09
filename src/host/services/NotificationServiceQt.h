#pragma once
// The page's notifications. Where a desktop notification service
// (org.freedesktop.Notifications) runs on the session bus they go there,
// with the program's name and icon and a default action, shown as long as
// the desktop's settings say; invoking that action reports the
// notification's name to the page (closing it does not).
// Without a service each one gets a tray icon of its own that shows the
// balloon and goes away after six seconds; a click on the balloon reports
// the name the same way.
// The page's own notifications (`new Notification(...)` once the person
// allowed them) take the same way: a click calls the page's onclick, the
// desktop closing one its onclose, and the page's close() takes it off the
// desktop.
#include "platform/NotificationService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QImage;
class QSystemTrayIcon;
class QWebEngineNotification;

namespace brn::host {

class TfrmMain;

class TNotificationService : public QObject, public platform::NotificationService {
  Q_OBJECT
public:
  explicit TNotificationService(TfrmMain& window);

  // Throws std::runtime_error when the desktop can show no notification.
  void show(const platform::Notification& notification) override;
  // A notification of the browser's own; dropped (unseen by the page) when
  // the desktop can show none.
  void showFromPage(std::unique_ptr<QWebEngineNotification> notification);

  // The name of the most recent notification; empty until the first.
  const QString& LastNotificationName() const { return FLastNotificationName; }

private slots:
  void DBusActionInvoked(uint id, const QString& actionKey);
  void DBusNotificationClosed(uint id, uint reason);

private:
  // `clicked` instead of reporting the notification's name, when given.
  QSystemTrayIcon* ShowInTray(const platform::Notification& n, std::function<void()> clicked = {});
  void ShowOverDBus(const platform::Notification& n);
  // Notify on the service: the program's icon when `image` is null. The id.
  uint SendOverDBus(const QString& title, const QString& body, const QImage& image, uint replaces,
                    const QString& appNameFallback);
  void NotificationClicked(const QString& name);
  // Every event of a notification icon brings a minimized window back to
  // the front (a hidden one stays in the tray).
  void RaiseMainWindow();

  TfrmMain& FWindow;
  QString FLastNotificationName;
  std::map<uint, QString> FDBusNames; // shown over D-Bus: id → name
  std::map<uint, std::shared_ptr<QWebEngineNotification>> FPageNotifications; // the same for the page's own
  bool FDBusConnected = false;
};

} // namespace brn::host
