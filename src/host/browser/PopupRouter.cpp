#include "browser/PopupRouter.h"

#include "bridge/UrlOpen.h"
#include "browser/AppScheme.h"
#include "browser/BrowserView.h"
#include "browser/ConsoleMessages.h"
#include "browser/PageCrashGuard.h"
#include "browser/PermissionPrompt.h"
#include "browser/PopupRules.h"
#include "common/HostLog.h"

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

protected:
  // Navigations the page itself did not start (a file dropped on it, an
  // address of the main window's origin) would otherwise reach the main
  // window's origin and its files on disk; they go to the pop-up origin.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    const QUrl mapped = PopupUrlFor(url);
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
                       const QString& caption)
    : QWidget(owner, Qt::Window), FRouter(router) {
  setAttribute(Qt::WA_DeleteOnClose, true);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FPage = new TPopupPage(router->profile(), this);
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
    return;
  }
  // Its first navigation, a packaged address, is moved to the pop-up origin
  // by the page (acceptNavigationRequest above).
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

// The page a request comes from is its initiator: the host carries the
// request out for that page, so it may only open what that page could.
bool TPopupRouter::mayOpen(const QWebEnginePage* requester, const QUrl& url, bool sameBrowser) const {
  const QString requesterOrigin = requester ? OriginOf(requester->url()) : QString();
  const QByteArray origin = requesterOrigin.toUtf8();
  if (browser::mayOpenForPage(std::string_view(origin.constData(), size_t(origin.size())), KindOf(url), sameBrowser))
    return true;
  DebugOutput(QStringLiteral("New window refused for ") + requesterOrigin + QStringLiteral(": ") +
              url.toString(QUrl::FullyEncoded));
  return false;
}

// A request that is not opened in a page is refused by the engine once the
// handler returns; "handled" without a window needs nothing more.
void TPopupRouter::mainWindowRequest(QWebEngineNewWindowRequest& request) {
  const QUrl url = request.requestedUrl();
  const QString address = AddressForRules(url);
  DebugOutput(QStringLiteral("New window requested: ") + address);
  const auto handToDesktop = [&address] {
    const QByteArray scheme = QUrl(address).scheme().toUtf8();
    if (browser::mayHandToDesktop(std::string_view(scheme.constData(), size_t(scheme.size())))) return true;
    DebugOutput(QStringLiteral("Not handed to the desktop: ") + address);
    return false;
  };
  popup::Action action = popup::mainWindowAction(utf8(FSettings.PopupAction));
  // A blank window (window.open() or window.open("")) is one the page means
  // to write into: it never replaces the main page nor goes to the desktop.
  if (KindOf(url) == browser::AddressKind::Blank && action != popup::Action::Refuse)
    action = popup::Action::ChildWindow;
  switch (action) {
  case popup::Action::Refuse:
    return;
  case popup::Action::SameBrowser:
    if (FMainPage && mayOpen(FMainPage, url, true)) FMainPage->load(url);
    return;
  case popup::Action::NewBrowserWindow:
    if (handToDesktop()) OpenUrlInNewBrowserWindow(address);
    return;
  case popup::Action::DefaultBrowser:
    if (handToDesktop()) OpenUrlInDefaultBrowser(address, FMainPage.data());
    return;
  case popup::Action::ChildWindow: {
    if (!FMainWindow || !profile() || !mayOpen(FMainPage, url, false)) return;
    auto* child = new TChildForm(FMainWindow, this, request,
                                 QString::fromStdString(popup::initialCaption(utf8(FSettings.AppTitle), nullptr)));
    FPopups.removeAll(nullptr);
    FPopups.append(child);
    child->show();
    return;
  }
  }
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
  case popup::Action::SameBrowser:
    if (mayOpen(from->page(), url, true)) from->page()->load(url);
    return;
  case popup::Action::ChildWindow: {
    if (!mayOpen(from->page(), url, false)) return;
    auto* child = new TChildForm(from, this, request,
                                 QString::fromStdString(popup::initialCaption(utf8(FSettings.AppTitle), &address)));
    child->show();
    return;
  }
  default:
    return;
  }
}

} // namespace brn::host
