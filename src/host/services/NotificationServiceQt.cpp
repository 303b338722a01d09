#include "services/NotificationServiceQt.h"

#include "bridge/commands/SystemCommands.h"
#include "common/HostLog.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QImage>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineNotification>

#include <stdexcept>

namespace brn::host {

namespace {

constexpr int kBalloonMs = 5000;
constexpr int kIconLifetimeMs = 6000;
// The notification service shows a notification as long as the desktop's
// settings say.
constexpr int kServiceTimeout = -1;
constexpr std::size_t kKeptNotifications = 64;
constexpr int kServiceReplyMs = 3000;
// How long a new tray icon is given to be embedded before its balloon is
// shown anyway, and how often its place is looked at meanwhile.
constexpr int kEmbedWaitMs = 1000;
constexpr int kEmbedPollMs = 20;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The program's icon goes along as pixels at about this size.
constexpr int kImageSide = 64;

// Notification servers that understand markup would read "<b>" in a page's
// text as markup; the page means the characters.
QString PlainForMarkup(const QString& text, bool markup) { return markup ? text.toHtmlEscaped() : text; }

bool ServiceOnBus() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

} // namespace

// The "image-data" hint: raw RGBA rows, as (iiibiiay).
struct NotificationImage {
  int width = 0;
  int height = 0;
  int rowStride = 0;
  bool hasAlpha = true;
  int bitsPerSample = 8;
  int channels = 4;
  QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image) {
  out.beginStructure();
  out << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample << image.channels
      << image.data;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage& image) {
  in.beginStructure();
  in >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >> image.channels >>
      image.data;
  in.endStructure();
  return in;
}

} // namespace brn::host

Q_DECLARE_METATYPE(brn::host::NotificationImage)

namespace brn::host {

static uchar UrgencyFor(QSystemTrayIcon::MessageIcon kind) {
  // Low urgency is kept out of sight by some desktops (GNOME shows no
  // banner for it), so information is normal like a warning; only an
  // error is critical.
  switch (kind) {
  case QSystemTrayIcon::Critical: return 2;
  case QSystemTrayIcon::Warning: return 1;
  case QSystemTrayIcon::Information:
  case QSystemTrayIcon::NoIcon: return 1;
  }
  return 1;
}

TNotificationService::TNotificationService(TfrmMain& window) : QObject(&window), FWindow(window) {
  qDBusRegisterMetaType<NotificationImage>();
}

void TNotificationService::show(const platform::Notification& n) {
  FLastNotificationName = QString::fromStdString(n.name);
  // The desktop's notification service whenever one runs, so its history
  // and settings hold the page's notifications too; a tray balloon only
  // without one.
  bool shown = false;
  if (ServiceOnBus()) {
    try {
      ShowOverDBus(n);
      shown = true;
    } catch (const std::exception&) {
      if (!QSystemTrayIcon::isSystemTrayAvailable()) throw;
    }
  }
  if (!shown) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
      throw std::runtime_error("No notification area or notification service is available");
    ShowInTray(n);
  }
  RaiseMainWindow();
}

void TNotificationService::showFromPage(std::unique_ptr<QWebEngineNotification> notification) {
  if (!notification) return;
  // Its own signals may be what ends it here, so it goes once they returned.
  std::shared_ptr<QWebEngineNotification> n(notification.release(),
                                            [](QWebEngineNotification* p) { p->deleteLater(); });
  QWebEngineNotification* raw = n.get();
  const QString title = n->title();
  const QString body = n->message();
  if (ServiceOnBus()) {
    try {
      // A notification with the tag of one still shown takes its place.
      uint replaces = 0;
      for (const auto& [id, other] : FPageNotifications)
        if (other->matches(raw)) replaces = id;
      const uint id = SendOverDBus(title, body, n->icon(), replaces, QString::fromStdString(FWindow.Current().WinTitle));
      FPageNotifications.erase(replaces);
      FPageNotifications[id] = n;
      while (FPageNotifications.size() > kKeptNotifications) FPageNotifications.erase(FPageNotifications.begin());
      // The page's close() takes it off the desktop.
      connect(raw, &QWebEngineNotification::closed, this, [this, id, raw] {
        const auto it = FPageNotifications.find(id);
        if (it == FPageNotifications.end() || it->second.get() != raw) return;
        FPageNotifications.erase(it);
        QDBusInterface server(kService, kPath, kInterface, QDBusConnection::sessionBus());
        server.setTimeout(kServiceReplyMs);
        server.call(QDBus::NoBlock, QStringLiteral("CloseNotification"), id);
      });
      n->show();
      RaiseMainWindow();
      return;
    } catch (const std::exception& e) {
      DebugOutput(QStringLiteral("The notification service refused a page's notification: ") +
                  QString::fromStdString(e.what()));
    }
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  platform::Notification balloon;
  balloon.title = title.toStdString();
  balloon.body = body.toStdString();
  balloon.tip = FWindow.Current().AppTitle;
  QSystemTrayIcon* icon = ShowInTray(balloon, [n] { n->click(); });
  // The balloon's icon goes after a few seconds, and the notification with it.
  connect(icon, &QObject::destroyed, [n] { n->close(); });
  n->show();
  RaiseMainWindow();
}

QSystemTrayIcon* TNotificationService::ShowInTray(const platform::Notification& n, std::function<void()> clicked) {
  const QIcon info = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
  auto* icon = new QSystemTrayIcon(info, &FWindow);
  icon->setToolTip(QString::fromStdString(n.tip));
  // Each icon reports its own notification, so a click on an earlier
  // balloon is never taken for the latest one.
  const QString name = QString::fromStdString(n.name);
  connect(icon, &QSystemTrayIcon::messageClicked, this, [this, name, clicked] {
    if (clicked) clicked();
    else NotificationClicked(name);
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
  return icon;
}

void TNotificationService::ShowOverDBus(const platform::Notification& n) {
  const uint shown = SendOverDBus(QString::fromStdString(n.title), QString::fromStdString(n.body), QImage(), 0,
                                  QString::fromStdString(n.tip));
  // Kept until the service says it is closed: a desktop that keeps
  // notifications in a list lets the user invoke them later. A service that
  // never says so cannot make the list grow without end.
  FDBusNames[shown] = QString::fromStdString(n.name);
  while (FDBusNames.size() > kKeptNotifications) FDBusNames.erase(FDBusNames.begin());
}

uint TNotificationService::SendOverDBus(const QString& title, const QString& body, const QImage& image,
                                        uint replaces, const QString& appNameFallback) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) throw std::runtime_error("No notification area or notification service is available");
  QDBusInterface server(kService, kPath, kInterface, bus);
  if (!server.isValid()) throw std::runtime_error("No notification area or notification service is available");
  // A service that hangs must not hold the window for the bus's default 25 s.
  server.setTimeout(kServiceReplyMs);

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
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(UrgencyFor(QSystemTrayIcon::Information)));
  QString iconName = QStringLiteral("dialog-information");
  QImage picture = image;
  const QIcon programIcon = QApplication::windowIcon();
  if (picture.isNull() && !programIcon.isNull()) picture = programIcon.pixmap(QSize(kImageSide, kImageSide)).toImage();
  else if (!picture.isNull() && (picture.width() > kImageSide || picture.height() > kImageSide))
    picture = picture.scaled(kImageSide, kImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  picture = picture.convertToFormat(QImage::Format_RGBA8888);
  if (!picture.isNull()) {
    NotificationImage data;
    data.width = picture.width();
    data.height = picture.height();
    data.rowStride = int(picture.bytesPerLine());
    data.data = QByteArray(reinterpret_cast<const char*>(picture.constBits()), qsizetype(picture.sizeInBytes()));
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(data));
    iconName.clear();
  }
  QString appName = QString::fromStdString(FWindow.Current().AppTitle);
  if (appName.isEmpty()) appName = appNameFallback;
  const QDBusReply<uint> id =
      server.call(QStringLiteral("Notify"), appName, replaces, iconName, title, PlainForMarkup(body, markup),
                  QStringList{QStringLiteral("default"), QStringLiteral("Open")}, hints, kServiceTimeout);
  if (!id.isValid()) throw std::runtime_error(id.error().message().toStdString());
  return id.value();
}

void TNotificationService::DBusActionInvoked(uint id, const QString& actionKey) {
  if (actionKey != QLatin1String("default")) return;
  if (const auto page = FPageNotifications.find(id); page != FPageNotifications.end()) {
    const std::shared_ptr<QWebEngineNotification> n = page->second;
    n->click();
    RaiseMainWindow();
    return;
  }
  const auto it = FDBusNames.find(id);
  if (it == FDBusNames.end() || actionKey != QLatin1String("default")) return;
  const QString name = it->second;
  NotificationClicked(name);
  RaiseMainWindow();
}

void TNotificationService::DBusNotificationClosed(uint id, uint) {
  FDBusNames.erase(id);
  if (const auto page = FPageNotifications.find(id); page != FPageNotifications.end()) {
    const std::shared_ptr<QWebEngineNotification> n = page->second;
    FPageNotifications.erase(page);
    n->close();
  }
}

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
