#include "browser/PopupRouter.h"

#include "bridge/UrlOpen.h"
#include "browser/AppScheme.h"
#include "browser/BrowserView.h"
#include "browser/ConsoleMessages.h"
#include "browser/PageCrashGuard.h"
#include "browser/PermissionPrompt.h"
#include "browser/PopupRules.h"
#include "browser/RequesterProbe.h"
#include "browser/DocumentTrust.h"
#include "browser/MainPageGuard.h"
#include "common/HostLog.h"

#include <memory>
#include <utility>

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

namespace brn::host {

namespace {

// The design size of a pop-up's browser area.
constexpr int kDesignWidth = 624;
constexpr int kDesignHeight = 441;

std::string utf8(const QString& s) { return s.toStdString(); }

// A pop-up's page: its console marked so it is never taken for the main
// page's, and its packaged addresses kept on the pop-up origin.
class TPopupPage : public TBrowserPage {
public:
  using TBrowserPage::TBrowserPage;
  // The adopted request's navigation comes first; it keeps its initiator
  // (the document that asked) and is sent to the pop-up origin where the
  // profile's interceptor hands it over (ExpectFirstNavigation).
  bool FAdoptedNavigationPending = false;

protected:
  // Navigations the page itself did not start (a file dropped on it, an
  // address of the main window's origin) would otherwise reach the main
  // window's origin and its files on disk; they go to the pop-up origin.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    const QUrl mapped = PopupUrlFor(url);
    if (isMainFrame && std::exchange(FAdoptedNavigationPending, false) && mapped != url)
      return TBrowserPage::acceptNavigationRequest(url, type, isMainFrame);
    if (mapped == url || type == NavigationTypeRedirect)
      return TBrowserPage::acceptNavigationRequest(url, type, isMainFrame);
    if (isMainFrame) QTimer::singleShot(0, this, [this, mapped] { load(mapped); });
    return false;
  }

  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override {
    ReportConsoleMessage(ConsoleWindow::Popup, level, message, lineNumber, sourceID);
  }
};

} // namespace

QString AddressForRules(const QUrl& url) {
  const QString host = url.host().toLower();
  if (url.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 &&
      (host == QLatin1String(kContentHost) || host == QLatin1String(kPopupHost)))
    return FileUriForContentUrl(url);
  return url.toString(QUrl::FullyEncoded);
}

// ------------------------------------------------------------------ TChildForm

TChildForm::TChildForm(QWidget* owner, TPopupRouter* router, QWebEngineNewWindowRequest& request,
                       const QString& caption, RequesterFound requesterFound)
    : QWidget(owner, Qt::Window), FRouter(router) {
  setAttribute(Qt::WA_DeleteOnClose, true);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new TPopupPage(router->profile(), this);
  FPage = page;
  FBrowser = new TBrowserView(this);
  layout->addWidget(FBrowser);

  connect(FPage, &QWebEnginePage::titleChanged, this, &TChildForm::titleChanged);
  // Closing from inside the page's own event: the window goes once the
  // event has returned.
  connect(FPage, &QWebEnginePage::windowCloseRequested, this, [this] {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  });
  connect(FPage, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    if (FRouter) FRouter->popupRequest(this, request);
  });

  new TPageCrashGuard(FPage, this, [this] { close(); });
  InstallPopupPermissionPrompt(FPage, FBrowser, router->settings().AppTitle, router->settings().WinTitle);

  place(request.requestedGeometry());
  FBrowser->setPage(FPage);
  if (KindOf(request.requestedUrl()) == browser::AddressKind::Blank) {
    // The engine (6.4) crashes once the opener changes the initial empty
    // document of a window adopted into a view (document.write, even a DOM
    // insert), whatever the order of adoption and showing; a blank window
    // is therefore a page of its own.
    FPage->load(QUrl(QStringLiteral("about:blank")));
    if (requesterFound) requesterFound(std::nullopt);
    return;
  }
  // Its first navigation, a packaged address, is moved to the pop-up origin
  // by the watch, which also tells who asked.
  // A window asked for without a click loads nothing until it is known who
  // asked (the router loads it then); one after a click goes on at once.
  page->FAdoptedNavigationPending = true;
  ExpectFirstNavigation(page, request.requestedUrl(), !request.isUserInitiated(), std::move(requesterFound),
                        [](const QUrl& url) { return PopupUrlFor(url); });
  request.openIn(FPage);
}

QWebEnginePage* TChildForm::page() const { return FPage; }

void TChildForm::place(const QRect& requestedGeometry) {
  const QWidget* owner = parentWidget();
  std::optional<popup::Rect> ownerRect;
  if (owner) {
    const QRect g = owner->geometry();
    ownerRect = popup::Rect{g.left(), g.top(), g.width(), g.height()};
  }
  const popup::Features features = popup::featuresFromRequestedGeometry(
      {requestedGeometry.left(), requestedGeometry.top(), requestedGeometry.width(), requestedGeometry.height()});
  const popup::Placement placement = popup::placePopup(features, ownerRect);
  if (!placement.logLine.empty()) DebugOutput(QString::fromStdString(placement.logLine));

  QRect rect(0, 0, kDesignWidth, kDesignHeight);
  if (placement.window) {
    rect = QRect(placement.window->left, placement.window->top, placement.window->width, placement.window->height);
  } else {
    if (placement.size) rect.setSize(QSize(placement.size->first, placement.size->second));
    // Centred on the owner (or the screen) until the page names a position.
    const QRect around = owner ? owner->geometry()
                               : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                   : QRect());
    if (!around.isNull()) rect.moveCenter(around.center());
  }
  if (placement.position) FClientPosition = QPoint(placement.position->first, placement.position->second);
  setGeometry(rect);
}

void TChildForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FClientPosition) keepBrowserAreaAt(20);
}

// Window managers commonly take the position a window asks for as its
// frame's (north-west gravity), whatever the window's hints say, and the
// toolkit only learns the frame after the window is shown. So the window
// opens at its size, and once the frame is known it asks for the position
// less the frame's offset, which puts the browser area (the client area)
// at the page's position.
void TChildForm::keepBrowserAreaAt(int attemptsLeft) {
  if (!FClientPosition) return;
  const QPoint frameOffset = geometry().topLeft() - pos();
  if (!frameOffset.isNull() || attemptsLeft <= 0) {
    setGeometry(QRect(*FClientPosition - frameOffset, geometry().size()));
    FClientPosition.reset();
    return;
  }
  QTimer::singleShot(50, this, [this, attemptsLeft] { keepBrowserAreaAt(attemptsLeft - 1); });
}

void TChildForm::titleChanged(const QString& title) {
  if (!FRouter) return;
  const TPopupSettings& s = FRouter->settings();
  setWindowTitle(QString::fromStdString(
      popup::popupCaption(utf8(s.TitleType), utf8(s.AppTitle), utf8(s.WinTitle), utf8(title), utf8(windowTitle()))));
}

// ---------------------------------------------------------------- TPopupRouter

TPopupRouter::TPopupRouter(QWidget* mainWindow, QWebEnginePage* mainPage, TPopupSettings settings)
    : QObject(mainPage), FMainWindow(mainWindow), FMainPage(mainPage), FSettings(std::move(settings)) {
  connect(mainPage, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) { mainWindowRequest(request); });
}

TPopupRouter::~TPopupRouter() {
  for (const QPointer<TChildForm>& popup : FPopups) delete popup.data();
}

QWebEngineProfile* TPopupRouter::profile() const { return FMainPage ? FMainPage->profile() : nullptr; }

QStringList TPopupRouter::TrustedOrigins() const {
  if (const TMainPageGuard* guard = TMainPageGuard::of(FMainPage)) return guard->trustedOrigins();
  return {QStringLiteral("app://content")};
}

// The request's requester as the trust rules take it.
browser::NewWindowRequest TPopupRouter::describe(const QUrl& url, bool userInitiated,
                                                const std::optional<QString>& requester) const {
  browser::NewWindowRequest r;
  r.target = KindOf(url);
  r.stored = IsStoredContentAddress(url);
  r.userInitiated = userInitiated;
  if (requester) {
    r.requester = requester->toStdString();
    // The pop-up origin holds the application's packaged pages too: they
    // are its own for the pop-up blocker (not for disk addresses).
    r.requesterTrusted = TrustedOrigins().contains(*requester) || *requester == QLatin1String("app://popup");
  }
  return r;
}

// The host carries the request out for the document that asked, so it may
// only open what that document could.
bool TPopupRouter::mayOpen(const browser::NewWindowRequest& r, const QUrl& url, bool sameBrowser) const {
  const std::string requester = r.requester.value_or(std::string());
  if (!browser::mayOpenWindow(r)) {
    DebugOutput(QStringLiteral("New window refused without a click for ") +
                (r.requester ? QString::fromStdString(requester) : QStringLiteral("an unknown frame")) +
                QStringLiteral(": ") + url.toString(QUrl::FullyEncoded));
    return false;
  }
  if (browser::mayOpenForPage(requester, KindOf(url), sameBrowser)) return true;
  DebugOutput(QStringLiteral("New window refused for ") + QString::fromStdString(requester) + QStringLiteral(": ") +
              url.toString(QUrl::FullyEncoded));
  return false;
}

// A request that is not opened in a page is refused by the engine once the
// handler returns; "handled" without a window needs nothing more.
void TPopupRouter::mainWindowRequest(QWebEngineNewWindowRequest& request) {
  const QUrl url = request.requestedUrl();
  const bool userInitiated = request.isUserInitiated();
  DebugOutput(QStringLiteral("New window requested: ") + AddressForRules(url));
  popup::Action action = popup::mainWindowAction(utf8(FSettings.PopupAction));
  // A blank window (window.open() or window.open("")) is one the page means
  // to write into: it never replaces the main page nor goes to the desktop.
  const bool blank = KindOf(url) == browser::AddressKind::Blank;
  if (blank && action != popup::Action::Refuse) action = popup::Action::ChildWindow;
  switch (action) {
  case popup::Action::Refuse:
    return;
  case popup::Action::ChildWindow:
    openChild(FMainWindow, request, QString::fromStdString(popup::initialCaption(utf8(FSettings.AppTitle), nullptr)),
              true);
    return;
  default:
    break;
  }
  // Carried out elsewhere: the request goes to a probe first, which tells
  // the document that asked.
  if (!profile()) return;
  QPointer<TPopupRouter> self(this);
  ProbeRequester(profile(), request, this, [self, url, userInitiated, action](std::optional<QString> requester) {
    if (self) self->carryOut(action, url, userInitiated, requester);
  });
}

void TPopupRouter::carryOut(popup::Action action, const QUrl& url, bool userInitiated,
                            const std::optional<QString>& requester) {
  const browser::NewWindowRequest r = describe(url, userInitiated, requester);
  const QString address = AddressForRules(url);
  const auto handToDesktop = [&address] {
    const QByteArray scheme = QUrl(address).scheme().toUtf8();
    if (browser::mayHandToDesktop(std::string_view(scheme.constData(), size_t(scheme.size())))) return true;
    DebugOutput(QStringLiteral("Not handed to the desktop: ") + address);
    return false;
  };
  switch (action) {
  case popup::Action::SameBrowser:
    if (!FMainPage || !mayOpen(r, url, true)) return;
    if (browser::mayVouchForRequest(r)) LoadAsApplication(FMainPage, url);
    else if (TMainPageGuard* guard = TMainPageGuard::of(FMainPage);
             guard && browser::readsDisk(r.target) && !r.stored && !guard->isVouched(url))
      // A disk page becomes the application's only when the application
      // asks; the window keeps its document.
      DebugOutput(QStringLiteral("New window refused: a disk page opened for a page that is not the application's: ") +
                  address);
    else FMainPage->load(url);
    return;
  case popup::Action::NewBrowserWindow:
    if (mayOpen(r, url, false) && handToDesktop()) OpenUrlInNewBrowserWindow(address);
    return;
  case popup::Action::DefaultBrowser:
    if (mayOpen(r, url, false) && handToDesktop()) OpenUrlInDefaultBrowser(address, FMainPage.data());
    return;
  default:
    return;
  }
}

// A pop-up window for the request. One asked for without a click is shown
// only once its first navigation tells that a document of the application
// asked; a blank one, which tells nothing, is not opened then.
void TPopupRouter::openChild(QWidget* owner, QWebEngineNewWindowRequest& request, const QString& caption,
                             bool ofMainWindow) {
  if (!owner || !profile()) return;
  const QUrl url = request.requestedUrl();
  const bool userInitiated = request.isUserInitiated();
  if (!userInitiated && KindOf(url) == browser::AddressKind::Blank) {
    DebugOutput(QStringLiteral("New window refused without a click: a blank window"));
    return;
  }
  QPointer<TPopupRouter> self(this);
  auto holder = std::make_shared<QPointer<TChildForm>>();
  auto* child = new TChildForm(owner, this, request, caption,
                               [self, holder, url, userInitiated](std::optional<QString> requester) {
                                 TChildForm* form = holder->data();
                                 if (!self || !form) return;
                                 const browser::NewWindowRequest r = self->describe(url, userInitiated, requester);
                                 if (!self->mayOpen(r, url, false)) {
                                   form->close();
                                   return;
                                 }
                                 if (!userInitiated) form->page()->load(PopupUrlFor(url));
                                 if (!form->isVisible()) form->show();
                               });
  *holder = child;
  if (ofMainWindow) {
    FPopups.removeAll(nullptr);
    FPopups.append(child);
  }
  if (userInitiated) child->show();
}

void TPopupRouter::popupRequest(TChildForm* from, QWebEngineNewWindowRequest& request) {
  // Inside a pop-up, packaged addresses are the pop-up origin's (store only).
  const QUrl url = PopupUrlFor(request.requestedUrl());
  const std::string address = utf8(AddressForRules(url));
  DebugOutput(QStringLiteral("New window requested in a pop-up: ") + QString::fromStdString(address));
  popup::Action action = popup::popupWindowAction(utf8(FSettings.PopupAction), !FMainWindow.isNull());
  if (KindOf(url) == browser::AddressKind::Blank && action == popup::Action::SameBrowser)
    action = popup::Action::ChildWindow;
  switch (action) {
  case popup::Action::SameBrowser: {
    // Nothing tells which frame of the pop-up asked: a click is needed.
    browser::NewWindowRequest r = describe(url, request.isUserInitiated(), std::nullopt);
    const QString origin = OriginOf(from->page()->url());
    r.requester = origin.toStdString();
    if (mayOpen(r, url, true)) from->page()->load(url);
    return;
  }
  case popup::Action::ChildWindow:
    openChild(from, request, QString::fromStdString(popup::initialCaption(utf8(FSettings.AppTitle), &address)), false);
    return;
  default:
    return;
  }
}

} // namespace brn::host
