#include "services/NotificationServiceQt.h"

#include "bridge/commands/SystemCommands.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>

#include <stdexcept>

namespace brn::host {

namespace {

constexpr int kBalloonMs = 5000;
constexpr int kIconLifetimeMs = 6000;
// How long a new tray icon is given to be embedded before its balloon is
// shown anyway, and how often its place is looked at meanwhile.
constexpr int kEmbedWaitMs = 1000;
constexpr int kEmbedPollMs = 20;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Notification servers that understand markup would read "<b>" in a page's
// text as markup; the page means the characters.
QString PlainForMarkup(const QString& text, bool markup) { return markup ? text.toHtmlEscaped() : text; }

} // namespace

TNotificationService::TNotificationService(TfrmMain& window) : QObject(&window), FWindow(window) {}

void TNotificationService::show(const platform::Notification& n) {
  FLastNotificationName = QString::fromStdString(n.name);
  if (QSystemTrayIcon::isSystemTrayAvailable())
    ShowInTray(n);
  else
    ShowOverDBus(n);
  RaiseMainWindow();
}

void TNotificationService::ShowInTray(const platform::Notification& n) {
  const QIcon info = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
  auto* icon = new QSystemTrayIcon(info, &FWindow);
  icon->setToolTip(QString::fromStdString(n.tip));
  // Each icon reports its own notification, so a click on an earlier
  // balloon is never taken for the latest one.
  const QString name = QString::fromStdString(n.name);
  connect(icon, &QSystemTrayIcon::messageClicked, this, [this, name] {
    NotificationClicked(name);
    RaiseMainWindow();
  });
  connect(icon, &QSystemTrayIcon::activated, this, [this] { RaiseMainWindow(); });
  icon->show();
  // The balloon points at its icon. Shown before the tray has embedded the
  // icon it would point at the icon's own window, which sits at the
  // screen's origin until then, and so appear in the corner. The balloon
  // waits until the icon has a place away from there, without blocking and
  // for a bounded time: a tray that never reports a place (or keeps its
  // icons in that corner) still gets the balloon, just later.
  const QString title = QString::fromStdString(n.title);
  const QString body = QString::fromStdString(n.body);
  auto* embedded = new QTimer(icon);
  embedded->setInterval(kEmbedPollMs);
  QElapsedTimer waited;
  waited.start();
  const auto showWhenPlaced = [icon, embedded, waited, title, body] {
    const QRect place = icon->geometry();
    const bool placed = place.isValid() && place.topLeft() != QPoint(0, 0);
    if (!placed && !waited.hasExpired(kEmbedWaitMs)) return;
    embedded->stop();
    embedded->deleteLater();
    icon->showMessage(title, body, QSystemTrayIcon::Information, kBalloonMs);
    QTimer::singleShot(kIconLifetimeMs, icon, [icon] {
      icon->hide();
      icon->deleteLater();
    });
  };
  connect(embedded, &QTimer::timeout, icon, showWhenPlaced);
  embedded->start();
}

void TNotificationService::ShowOverDBus(const platform::Notification& n) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) throw std::runtime_error("No notification area or notification service is available");
  QDBusInterface server(kService, kPath, kInterface, bus);
  if (!server.isValid()) throw std::runtime_error("No notification area or notification service is available");

  if (!FDBusConnected) {
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(DBusActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(DBusNotificationClosed(uint, uint)));
    FDBusConnected = true;
  }

  const QDBusReply<QStringList> caps = server.call(QStringLiteral("GetCapabilities"));
  const bool markup = caps.isValid() && caps.value().contains(QStringLiteral("body-markup"));

  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
  const QString appName = QString::fromStdString(n.tip);
  const QDBusReply<uint> id =
      server.call(QStringLiteral("Notify"), appName, uint(0), QStringLiteral("dialog-information"),
                  QString::fromStdString(n.title), PlainForMarkup(QString::fromStdString(n.body), markup),
                  QStringList{QStringLiteral("default"), QStringLiteral("Open")}, hints, kBalloonMs);
  if (!id.isValid()) throw std::runtime_error(id.error().message().toStdString());
  const uint shown = id.value();
  FDBusNames.insert(shown, QString::fromStdString(n.name));
  // Gone after the same six seconds as a tray icon.
  QTimer::singleShot(kIconLifetimeMs, this, [this, shown] {
    if (!FDBusNames.contains(shown)) return;
    QDBusInterface(kService, kPath, kInterface, QDBusConnection::sessionBus())
        .call(QDBus::NoBlock, QStringLiteral("CloseNotification"), shown);
    FDBusNames.remove(shown);
  });
}

void TNotificationService::DBusActionInvoked(uint id, const QString& actionKey) {
  const auto it = FDBusNames.constFind(id);
  if (it == FDBusNames.constEnd() || actionKey != QLatin1String("default")) return;
  const QString name = *it;
  NotificationClicked(name);
  RaiseMainWindow();
}

void TNotificationService::DBusNotificationClosed(uint id, uint) { FDBusNames.remove(id); }

void TNotificationService::NotificationClicked(const QString& name) {
  if (name.isEmpty()) return;
  FWindow.RunScript(QString::fromStdString(bridge::notificationClickScript(name.toStdString())));
}

void TNotificationService::RaiseMainWindow() {
  if (!FWindow.isVisible()) return;
  if (FWindow.isMinimized()) FWindow.setWindowState(FWindow.windowState() & ~Qt::WindowMinimized);
  FWindow.raise();
  FWindow.activateWindow();
}

} // namespace brn::host
