#include "browser/PermissionPrompt.h"

#include "browser/AppScheme.h"
#include "browser/PageDialogs.h"
#include "browser/PermissionEmbargo.h"
#include "common/HostLog.h"
#include "services/NotificationServiceQt.h"
#include "services/UserHive.h"
#include "settings/ProjectItem.h"
#include "startup/StartUp.h"
#include "window/MainWindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <QWidget>

#include <memory>
#include <utility>

namespace brn::host {

namespace {

using browser::PermissionDecision;
using browser::PermissionKind;
using browser::PermissionRules;

constexpr char kResetOption[] = "--reset-permissions";

QString KindName(PermissionKind kind) {
  const std::string_view name = PermissionRules::valueName(kind);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The name the person knows the application by.
QString AppNameFrom(const QString& appTitle, const QString& winTitle) {
  if (!appTitle.trimmed().isEmpty()) return appTitle.trimmed();
  if (!winTitle.trimmed().isEmpty()) return winTitle.trimmed();
  return QFileInfo(ExecutablePath()).completeBaseName();
}

// Whether the engine could learn where the computer is. Its default source
// on Linux desktops is GeoClue, a service of the system bus: without that
// service the source never answers, and an allowed page would wait forever.
bool LocationSourceAvailable() {
  const std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
  if (!source) return false;
  if (source->sourceName() != QLatin1String("geoclue2")) return true;
  const QString service = QStringLiteral("org.freedesktop.GeoClue2");
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  return bus.interface()->isServiceRegistered(service).value() ||
         bus.interface()->activatableServiceNames().value().contains(service);
}

// Refusals count over every page of the program: a pop-up is no way round.
browser::PermissionEmbargo& Embargo() {
  static browser::PermissionEmbargo embargo;
  return embargo;
}

} // namespace

TPermissionPrompt::TPermissionPrompt(QWebEnginePage* page, QWidget* view, PermissionRules rules, Store store)
    : QObject(page), FPage(page), FView(view), FRules(std::move(rules)), FStore(std::move(store)) {
  ConnectPermissionRequests(page, this, [this](const TPermissionRequest& request) { permissionRequested(request); });
  connect(page, &QWebEnginePage::fullScreenRequested, this, &TPermissionPrompt::fullScreenRequested);
}

void TPermissionPrompt::permissionRequested(const TPermissionRequest& request) {
  if (!request.kind) {
    DebugOutput(QStringLiteral("Permission refused, a kind the host does not know: %1").arg(request.engineKind));
    // Answered once the engine's request is fully set up.
    QMetaObject::invokeMethod(this, [answer = request.answer] { answer(false); }, Qt::QueuedConnection);
    return;
  }
  settle(request.origin, *request.kind, request.answer);
}

void TPermissionPrompt::fullScreenRequested(QWebEngineFullScreenRequest request) {
  if (!request.toggleOn()) {
    request.accept();
    enterFullScreen(false);
    return;
  }
  settle(request.origin(), PermissionKind::FullScreen, [this, request](bool allow) mutable {
    if (!allow || !FPage) {
      request.reject();
      return;
    }
    request.accept();
    enterFullScreen(true);
  });
}

void TPermissionPrompt::settle(const QUrl& origin, PermissionKind kind, std::function<void(bool)> answer) {
  const QString site = OriginOf(origin);
  const QByteArray siteText = site.toUtf8();
  const std::string_view siteView(siteText.constData(), size_t(siteText.size()));
  std::optional<bool> remembered;
  if (FStore.read && FRules.isApplicationOrigin(siteView)) remembered = FStore.read(kind);
  const bool available = kind != PermissionKind::Geolocation || LocationSourceAvailable();
  const PermissionDecision d = FRules.decide(siteView, kind, remembered, available);
  const QString what = KindName(kind) + QStringLiteral(" for ") + site;

  // Always answered after the engine's signal has returned: answering from
  // inside it would reach a request the engine has not finished setting up.
  if (d.action != PermissionDecision::Action::Ask) {
    const bool allow = d.action == PermissionDecision::Action::Grant;
    DebugOutput(QStringLiteral("Permission ") + what +
                (allow ? QStringLiteral(": remembered Allow")
                       : available ? QStringLiteral(": refused without asking")
                                   : QStringLiteral(": refused, the computer has nothing to give")));
    QMetaObject::invokeMethod(this, [answer, allow] { answer(allow); }, Qt::QueuedConnection);
    return;
  }

  const QString key = site + QLatin1Char('|') + KindName(kind);
  // The engine answers every waiting request of an origin and kind at once,
  // so a second request while its question is open waits for that answer;
  // full screen is one request at a time.
  if (FAsking.contains(key)) {
    if (kind == PermissionKind::FullScreen) QMetaObject::invokeMethod(this, [answer] { answer(false); }, Qt::QueuedConnection);
    return;
  }
  if (Embargo().embargoed(siteView, kind)) {
    DebugOutput(QStringLiteral("Permission ") + what + QStringLiteral(": refused without asking, refused too often"));
    QMetaObject::invokeMethod(this, [answer] { answer(false); }, Qt::QueuedConnection);
    return;
  }
  QWidget* owner = FView ? FView->window() : nullptr;
  if (!owner) {
    DebugOutput(QStringLiteral("Permission ") + what + QStringLiteral(": refused, no window to ask in"));
    QMetaObject::invokeMethod(this, [answer] { answer(false); }, Qt::QueuedConnection);
    return;
  }
  DebugOutput(QStringLiteral("Permission ") + what + QStringLiteral(": asking"));
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(d.title),
                              QString::fromStdString(d.question), QMessageBox::NoButton, owner);
  box->setAttribute(Qt::WA_DeleteOnClose, true);
  TPageDialogs::Track(box);
  QPushButton* allow = box->addButton(QStringLiteral("&Allow"), QMessageBox::AcceptRole);
  QPushButton* block = box->addButton(QStringLiteral("&Block"), QMessageBox::RejectRole);
  // A hurried Enter or Escape blocks.
  box->setDefaultButton(block);
  box->setEscapeButton(block);
  FAsking.insert(key);
  const bool remember = d.remember;
  connect(box, &QMessageBox::finished, this, [this, box, allow, key, site, kind, remember, what, answer] {
    FAsking.remove(key);
    QAbstractButton* chosen = box->clickedButton();
    const bool allowed = chosen == allow;
    Embargo().answered(site.toStdString(), kind, allowed);
    // A dialog closed without a choice refuses this once and keeps nothing.
    if (chosen && remember && FStore.write) FStore.write(kind, allowed);
    DebugOutput(QStringLiteral("Permission ") + what + (allowed ? QStringLiteral(": allowed") : QStringLiteral(": blocked")) +
                (chosen && remember ? QStringLiteral(", kept") : QString()));
    answer(allowed);
  });
  box->show();
}

// The page's element fills the view; the view's window fills the screen
// until the page leaves full screen (Escape leaves it too) and then gets its
// state back.
void TPermissionPrompt::enterFullScreen(bool on) {
  QWidget* window = FView ? FView->window() : nullptr;
  if (!window) return;
  auto* leave = window->findChild<QShortcut*>(QStringLiteral("brennimar-leave-full-screen"));
  if (on) {
    if (!FInFullScreen) FStateBeforeFullScreen = window->windowState() & ~Qt::WindowFullScreen;
    FInFullScreen = true;
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    if (!leave) {
      leave = new QShortcut(QKeySequence(Qt::Key_Escape), window);
      leave->setObjectName(QStringLiteral("brennimar-leave-full-screen"));
      QPointer<QWebEnginePage> page = FPage;
      connect(leave, &QShortcut::activated, this, [page] {
        if (page) page->triggerAction(QWebEnginePage::ExitFullScreen);
      });
    }
    return;
  }
  delete leave;
  // A window the page did not put in full screen keeps its state.
  if (!std::exchange(FInFullScreen, false)) return;
  if (window->windowState() & Qt::WindowFullScreen) window->setWindowState(FStateBeforeFullScreen);
}

void InstallMainPermissionPrompt(TfrmMain& window, QWebEnginePage* page, QWidget* view) {
  const TProjectItem& s = window.Current();
  const QString appName = AppNameFrom(QString::fromStdString(s.AppTitle), QString::fromStdString(s.WinTitle));
  auto user = std::make_shared<platform::PerUserSettings>(UserSettingsFor(s));
  const std::string key = user->SettingsKey() + "\\" + std::string(PermissionRules::kKeyName);
  if (window.CommandLine().contains(QLatin1String(kResetOption))) {
    try {
      UserHive().deleteKey(key);
      DebugOutput(QStringLiteral("Permission answers forgotten"));
    } catch (const std::exception& e) {
      DebugOutput(QStringLiteral("Forgetting the permission answers failed: ") + QString::fromStdString(e.what()));
    }
  }

  std::vector<std::string> origins;
  for (const QString& o : window.TrustedOrigins()) origins.push_back(o.toStdString());
  TPermissionPrompt::Store store;
  store.read = [user, key](PermissionKind kind) {
    return browser::rememberedAnswer(user->RegReadInteger(key, PermissionRules::valueName(kind), -1));
  };
  store.write = [user, key](PermissionKind kind, bool allow) {
    user->RegWriteInteger(key, PermissionRules::valueName(kind), allow ? 1 : 0);
  };

  // The engine keeps answers only while it runs: the kept ones are told to it
  // at once, so the page sees Notification.permission as the person left it.
  for (const QString& origin : window.TrustedOrigins())
    for (const PermissionKind kind : {PermissionKind::Notifications, PermissionKind::Geolocation,
                                      PermissionKind::Clipboard, PermissionKind::LocalFonts})
      if (const std::optional<bool> kept = store.read(kind)) TellKeptAnswer(page, QUrl(origin), kind, *kept);

  new TPermissionPrompt(page, view, PermissionRules(appName.toStdString(), std::move(origins)), std::move(store));

  // The page's own notifications (shown by the engine only once allowed)
  // go where web.system.notification's go.
  QPointer<TfrmMain> owner(&window);
  page->profile()->setNotificationPresenter([owner](std::unique_ptr<QWebEngineNotification> notification) {
    if (!owner) return;
    if (auto* service = owner->findChild<TNotificationService*>()) service->showFromPage(std::move(notification));
  });
}

void InstallPopupPermissionPrompt(QWebEnginePage* page, QWidget* view, const QString& appTitle,
                                  const QString& winTitle) {
  new TPermissionPrompt(page, view, PermissionRules(AppNameFrom(appTitle, winTitle).toStdString(), {}), {});
}

} // namespace brn::host
