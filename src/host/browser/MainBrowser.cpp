// The main browser of TfrmMain: runtime check, engine start and wait,
// creation, settings applied after creation, the injected scripts, and the
// navigation, title, context-menu and message events; its release.
#include "window/MainWindow.h"

#include "bridge/Replies.h"
#include "browser/AppScheme.h"
#include "browser/BrowserExtras.h"
#include "browser/BrowserView.h"
#include "browser/MainPageGuard.h"
#include "browser/PageCrashGuard.h"
#include "browser/PageScripts.h"
#include "browser/PermissionPrompt.h"
#include "browser/PermissionRequests.h"
#include "browser/ProfileLocation.h"
#include "browser/RuntimeCheck.h"
#include "browser/RuntimeMissingDialog.h"
#include "browser/WebViewChannel.h"
#include "common/HostLog.h"
#include "common/MessageBox.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "window/CloseGuard.h"
#include "window/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <utility>

namespace brn::host {

namespace {


constexpr int kEngineWaitMs = 5000;
const char kCRLF[] = "\r\n";


QWebEngineScript MakeScript(const QString& name, const QString& source, QWebEngineScript::InjectionPoint point,
                            quint32 world) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(point);
  script.setWorldId(world);
  script.setRunsOnSubFrames(false);
  return script;
}

// The engine's drawing surface is a child the view adds when the page's
// renderer starts. The view's layout would size it only when the event loop
// comes round, and a page starting meanwhile saw the child's default size
// (100 x 30). The surface gets the view's size the moment it is added and
// again as it is polished for showing, before the engine first reads it.
class TSurfaceSizer : public QObject {
public:
  explicit TSurfaceSizer(QWidget* view) : QObject(view), FView(view) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FView) {
      if (event->type() == QEvent::ChildAdded) {
        if (auto* surface = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
          surface->setGeometry(FView->rect());
          surface->installEventFilter(this);
        }
      } else if (event->type() == QEvent::ChildPolished && FView->layout()) {
        FView->layout()->activate();
      }
    } else if (event->type() == QEvent::Polish) {
      auto* surface = static_cast<QWidget*>(watched);
      if (surface->parentWidget() == FView && surface->geometry() != FView->rect()) surface->setGeometry(FView->rect());
    }
    return false;
  }

private:
  QWidget* FView;
};

} // namespace

// Step 10 of FormCreate: without the runtime the dialog runs and the
// application ends.
bool TfrmMain::CheckBrowserRuntime() {
  if (!InstalledRuntimeVersion().isEmpty()) return true;
  DebugOutput(QStringLiteral("Browser runtime missing: ") + MissingRuntimeFiles().join(QStringLiteral(", ")));
  TWebView2InstallForm dialog;
  dialog.lblMessage->setText(LanguageText(QStringLiteral("0658")));
  dialog.lblDownloadInfo->setText(LanguageText(QStringLiteral("0659")) + QStringLiteral("\r\n\r\n") +
                                  LanguageText(QStringLiteral("0660")) + QStringLiteral("\r\n\r\n") +
                                  QStringLiteral("Debian packages: ") + QString::fromLatin1(kRuntimePackages));
  const int result = dialog.exec();
  if (result == QDialog::Accepted)
    ShowMessage(nullptr, QStringLiteral("Please install WebView2 Runtime and restart the application."));
  FTerminateRequested = true;
  return false;
}

// Steps 11 and 12: the engine's switches were put on the program's command
// line before the application object existed (startup/EngineArguments.h);
// the profile (user data folder) brings the engine up.
void TfrmMain::StartBrowserEngine() {
  const TProjectItem& s = Current();
  const THostGlobals& g = Globals();
  // The engine starts with the program's own name before the data location
  // is pointed elsewhere for the profile.
  QWebEngineProfile::defaultProfile();
  {
    const QString xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const TScopedDataLocation location(QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome
                                                                       : QDir::homePath() + QStringLiteral("/.local/share"),
                                       g.BrowserDataFolder);
    FProfile = new QWebEngineProfile(QStringLiteral("Brennimar"), this);
  }
  FProfile->setPersistentStoragePath(g.BrowserDataFolder);
  FProfile->setCachePath(g.BrowserDataFolder + QStringLiteral("Cache"));
  FProfile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  // Before any page: the application's permission answers are the host's to keep.
  KeepEngineAnswersForTheRun(FProfile);
  if (text::iequals(s.AutoPlay, "true"))
    FProfile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

  FSchemeHandler = new TAppSchemeHandler(&FMemoryFiles, g.AppFolder, FProfile);
  FSchemeHandler->onContentRequest = [this] { ++FVFSRequestCount; };
  FProfile->installUrlSchemeHandler(kAppScheme, FSchemeHandler);
  FInterceptor = new TFileUrlInterceptor(FProfile);
  FProfile->setUrlRequestInterceptor(FInterceptor);
  FEngineInitialized = true;
}

// The window is shown: the browser comes now, or once the engine is up.
void TfrmMain::CreateBrowserWhenReady() {
  if (!FEngineError.isEmpty()) ShowMessage(this, FEngineError);
  else if (FEngineInitialized) CreateBrowser();
  else {
    FEngineWait.start();
    Timer1->start();
  }
}

// The wait for the engine, every 300 ms up to five seconds after showing.
void TfrmMain::Timer1Timer() {
  Timer1->stop();
  if (FEngineInitialized) {
    CreateBrowser();
    return;
  }
  if (quint64(FEngineWait.elapsed()) <= quint64(kEngineWaitMs)) {
    Timer1->start();
    return;
  }
  ProgressBar1->hide();
  Timer2->stop();
  ShowMessage(this, FEngineError.isEmpty()
                        ? QStringLiteral("WebView2 failed to start. The browser engine could not be initialized.")
                        : QStringLiteral("WebView2 failed to start: ") + FEngineError);
}

void TfrmMain::EngineFailed(const QString& errorText) {
  FEngineError = errorText;
  DebugOutput(QStringLiteral("Browser engine error: ") + errorText);
  ProgressBar1->hide();
  Timer2->stop();
  ShowMessage(this, QStringLiteral("WebView2 failed to start: ") + errorText);
}

void TfrmMain::CreateBrowser() {
  if (FPage || !FProfile) return;
  FPage = new TBrowserPage(FProfile, this);
  new TMainPageGuard(FPage, TrustedOrigins());

  FChannel = new QWebChannel(FPage);
  FChannelObject = new TWebViewChannel(FChannel);
  FChannel->registerObject(QString::fromLatin1(kChannelObjectName), FChannelObject);
  FPage->setWebChannel(FChannel, QWebEngineScript::ApplicationWorld);
  connect(FChannelObject, &TWebViewChannel::messageReceived, this, &TfrmMain::WebMessageReceived);
  InstallPageScripts();

  // The view has the page area's size, and sizes the engine's surface,
  // before it gets the page: the first byte of the page sees the final size.
  // A child added to a shown parent would be shown (and laid out) only when
  // the event loop comes round, and a layout skips hidden children.
  WVBrowser1 = new TBrowserView(BrowserParent);
  BrowserParent->layout()->addWidget(WVBrowser1);
  WVBrowser1->show();
  WebPanel->layout()->activate();
  BrowserParent->layout()->activate();
  WVBrowser1->installEventFilter(new TSurfaceSizer(WVBrowser1));
  WVBrowser1->setPage(FPage);
  if (WVBrowser1->layout()) WVBrowser1->layout()->activate();
  WVBrowser1->onContextMenu = [this](QContextMenuEvent* e) { ContextMenuRequested(e); };
  InstallMainPermissionPrompt(*this, FPage, WVBrowser1);

  connect(FPage, &QWebEnginePage::loadStarted, this, &TfrmMain::NavigationStarting);
  connect(FPage, &QWebEnginePage::loadFinished, this, &TfrmMain::NavigationCompleted);
  connect(FPage, &QWebEnginePage::titleChanged, this, &TfrmMain::DocumentTitleChanged);
  connect(FPage, &QWebEnginePage::linkHovered, this, &TfrmMain::ShowLinkInStatusBar);
  // A new document: replies to what the previous one asked no longer go anywhere.
  connect(FPage, &QWebEnginePage::loadStarted, this, [this] { ++FDocumentSerial; });
  FCrashGuard = new TPageCrashGuard(FPage, this, [this] { ExitApplication(); }, false);
  FCloseGuard->SetPage(FPage);
  connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            // Before the first page completed, the engine never came up.
            if (!FFirstNavigationCompleted)
              EngineFailed(QStringLiteral("the page process ended (status %1, exit code %2)")
                               .arg(int(status))
                               .arg(exitCode));
            else FCrashGuard->processEnded(status, exitCode);
          });

  AfterCreated();
  if (!FStartUrl.isEmpty()) LoadAsApplication(FPage, ToBrowserUrl(FStartUrl));
}

QStringList TfrmMain::TrustedOrigins() const {
  if (!FTrustedOrigins.isEmpty()) return FTrustedOrigins;
  QStringList origins{QStringLiteral("app://content")};
  const QString home = QString::fromStdString(FProjectManager->Current().HomePage);
  const QUrl url(home);
  const QString scheme = url.scheme().toLower();
  if (IsUrl(home) && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
    origins << OriginOf(url);
  FTrustedOrigins = origins;
  return origins;
}

bool TfrmMain::IsTrustedOrigin(const QUrl& url) const { return TrustedOrigins().contains(OriginOf(url)); }

// The scripts every document of the main frame gets. They run before any of
// the page's own scripts (document creation), in this order: the channel in
// its private world, chrome.webview, the fetch wrapper (in every frame too;
// workers get it from the scheme handler), then the page API and the
// application's start script.
void TfrmMain::InstallPageScripts() {
  const TProjectItem& s = Current();
  QWebEngineScriptCollection& scripts = FPage->scripts();
  scripts.insert(MakeScript(QStringLiteral("brennimar-channel"), ChannelConnectorScript(TrustedOrigins()),
                            QWebEngineScript::DocumentCreation, QWebEngineScript::ApplicationWorld));
  scripts.insert(MakeScript(QStringLiteral("brennimar-webview"), WebViewShimScript(),
                            QWebEngineScript::DocumentCreation, QWebEngineScript::MainWorld));

  QWebEngineScript fetchWrapper = MakeScript(QStringLiteral("brennimar-fetch"), QString::fromUtf8(pagescripts::kFetchWrapper),
                                             QWebEngineScript::DocumentCreation, QWebEngineScript::MainWorld);
  fetchWrapper.setRunsOnSubFrames(true);
  // The engine runs a page's own scripts in its main frame only, whatever
  // they ask; the profile's reach every frame (and pop-ups' pages).
  FProfile->scripts()->insert(fetchWrapper);

  // The page API and the application's scripts are for its own documents:
  // a web page the window was led to gets neither (the scripts may hold
  // the application's secrets).
  QString start = QString::fromUtf8(pagescripts::kPageApi);
  if (!s.JavaScript.empty()) start += QLatin1String(kCRLF) + qs(s.JavaScript);
  scripts.insert(MakeScript(QStringLiteral("brennimar-page-api"), ForOwnDocuments(start),
                            QWebEngineScript::DocumentCreation, QWebEngineScript::MainWorld));

  QString ready;
  if (!s.JavaScript2.empty()) ready += qs(s.JavaScript2) + QLatin1String(kCRLF);
  ready += QString::fromUtf8(pagescripts::kShowAbout) + QLatin1String(kCRLF);
  scripts.insert(MakeScript(QStringLiteral("brennimar-content-loaded"), ForOwnDocuments(ready),
                            QWebEngineScript::DocumentReady, QWebEngineScript::MainWorld));
}

void TfrmMain::AfterCreated() {
  const TProjectItem& s = Current();
  // 1. The cover and the progress bar stay above the page until it is complete.
  WebPanel->raise();
  if (StartCover) {
    StartCover->raise();
    ProgressBar1->raise();
  }
  // 2. Zoom; the engine's own range starts at 0.25.
  const double zoom = ZoomFactorFrom(qs(s.ZoomFactor));
  FPage->setZoomFactor(std::max(zoom, 0.25));
  // 3.
  WVBrowser1->setFocus();
  // 4. External drop (the browser takes dropped files itself only when
  //    allowed), and with it the pop-up and download handling.
  InstallPopupsDropsAndDownloads(this, WVBrowser1, FPage, s, [this](const QString& script) { RunScript(script); });
  // 5. to 7. The app folder host, the colour scheme and the file:/// filter
  //          are part of the profile set up at engine start.
  // 8.
  FStatusBarEnabled = text::iequals(s.UseStatusBar, "true");
  // The developer keys (window/WindowKeys.h).
  FKeys->InstallDeveloperKeys();
}

void TfrmMain::NavigationStarting() {
  FVFSRequestCount = 0;
  emit DocumentStarting();
  // The page API and the start script are injected by the document-creation scripts.
}

void TfrmMain::NavigationCompleted(bool ok) {
  const TProjectItem& s = Current();
  if (!ok) DebugOutput(QStringLiteral("Navigation failed: ") + FPage->url().toString(QUrl::FullyEncoded));
  if (!FFirstNavigationCompleted) {
    FFirstNavigationCompleted = true;
    FMemoryFiles.releaseFilling(); // the start is over: the rest of the content may be read now
    delete std::exchange(StartCover, nullptr);
    if (!s.UserAgent.empty() && !FUserAgentApplied) {
      FProfile->setHttpUserAgent(qs(s.UserAgent));
      FUserAgentApplied = true;
    }
  }
  ProgressBar1->hide();
  Timer2->stop();
  QString script;
  if (!s.JavaScript3.empty()) script += qs(s.JavaScript3) + QLatin1String(kCRLF);
  script += QStringLiteral("// Code injected before virtual </body> tag") + QLatin1String(kCRLF);
  FPage->runJavaScript(ForOwnDocuments(script), QWebEngineScript::MainWorld);
}

void TfrmMain::DocumentTitleChanged(const QString& title) {
  const TProjectItem& s = Current();
  setWindowTitle(CaptionForTitle(qs(s.TitleType), qs(s.WinTitle), title, windowTitle()));
}

void TfrmMain::ContextMenuRequested(QContextMenuEvent* event) {
  const TProjectItem& s = Current();
  const bool devTools = text::iequals(s.Developer, "true");
  QWebEngineContextMenuRequest* request = WVBrowser1->lastContextMenuRequest();
  if (request && request->isContentEditable()) {
    WVBrowser1->showDefaultContextMenu(event, true);
    return;
  }
  const auto inspect = [this] { InspectElement(); };
  if (s.ContextMenu == "0") {
    event->accept();
    return;
  }
  if (s.ContextMenu == "1") {
    WVBrowser1->showDefaultContextMenu(event, !devTools, devTools ? std::function<void()>(inspect) : nullptr);
    return;
  }
  BrowsePopup()->popup(event->globalPos());
  event->accept();
}

void TfrmMain::WebMessageReceived(const QString& origin, const QString& address, const QString& message) {
  // Only the main frame of a trusted origin may use the native API; the
  // origin reported by the channel must also be the one the page shows now.
  // The origin is the document's own, read in the channel's private world
  // where no page can change it; the channel connects in the application's
  // documents only, and none of another origin is ever one of them.
  if (!FPage) return;
  if (!TrustedOrigins().contains(origin)) {
    DebugOutput(QStringLiteral("Message ignored from untrusted origin: ") + origin);
    return;
  }
  const QByteArray text = message.toUtf8();
  // Replies sent while the message is handled belong to this document.
  const quint64 outer = std::exchange(FReplyDocument, FDocumentSerial);
  const QString outerAddress = std::exchange(FMessageAddress, address);
  FDispatcher.dispatch(std::string_view(text.constData(), size_t(text.size())));
  FReplyDocument = outer;
  FMessageAddress = outerAddress;
}

bridge::BackgroundJobs::Scope TfrmMain::ReplyScope() {
  QPointer<TfrmMain> window(this);
  return [window, document = FReplyDocument](std::function<void()> done) {
    if (!window) return;
    const quint64 outer = std::exchange(window->FReplyDocument, document);
    done();
    window->FReplyDocument = outer;
  };
}

QString TfrmMain::ForOwnDocuments(const QString& script) const {
  if (FScriptGuard.isEmpty()) {
    QStringList same;
    for (const QString& origin : TrustedOrigins())
      same << QStringLiteral("location.origin === ") + QString::fromStdString(bridge::reply::text(origin.toStdString()));
    FScriptGuard = QStringLiteral("if (") + same.join(QStringLiteral(" || ")) + QStringLiteral(") {\n");
  }
  return FScriptGuard + script + QStringLiteral("\n}");
}

void TfrmMain::RunScript(const QString& script) {
  if (!FPage) return;
  // Replies and events carry the native API's answers and the user's file
  // paths: only the application's page gets them, and a reply only the
  // document that asked.
  if (!IsTrustedOrigin(FPage->url())) {
    DebugOutput(QStringLiteral("Script not run in a page of another origin: ") + OriginOf(FPage->url()));
    return;
  }
  if (FReplyDocument != 0 && FReplyDocument != FDocumentSerial) {
    DebugOutput(QStringLiteral("Reply dropped: the page that asked has gone"));
    return;
  }
  // The page may change between now and when the script arrives in it.
  // The check reads only what no page can replace: location's own
  // attributes and plain comparisons, no method of a built-in prototype
  // (a page that got the frame could make Array.prototype.indexOf agree).
  FPage->runJavaScript(ForOwnDocuments(script), QWebEngineScript::MainWorld);
}

void TfrmMain::PostWebMessage(const QString& text) {
  if (FChannelObject) FChannelObject->sendToPage(text);
}

void TfrmMain::ReleaseBrowser() {
  // Pages go before their profile.
  delete FDevTools.data();
  if (WVBrowser1) {
    WVBrowser1->setPage(nullptr);
    delete WVBrowser1;
    WVBrowser1 = nullptr;
  }
  delete FPage;
  FPage = nullptr;
  FChannel = nullptr;
  FChannelObject = nullptr;
  delete FProfile;
  FProfile = nullptr;
}

// Steps 6 and 7 of FormClose. The data folder goes once the engine has let
// go of its files.
void TfrmMain::DropBrowserData() {
  const TProjectItem& s = Current();
  if (readrule::onIfTrue(s.DelUserDataFolder)) {
    hide();
    ReleaseBrowser();
    QEventLoop wait;
    QTimer::singleShot(500, &wait, &QEventLoop::quit);
    wait.exec();
    FFolders->RemoveBrowserData();
  } else if (readrule::onIfTrue(s.ClearCache) && FProfile) {
    FProfile->clearHttpCache();
    const QString cache = FProfile->cachePath();
    ReleaseBrowser();
    RemoveFolder(cache);
  }
}

QWebEngineView* TfrmMain::Browser() const { return WVBrowser1; }

QWebEnginePage* TfrmMain::Page() const { return FPage; }

void TfrmMain::ShowLinkInStatusBar(const QString& url) {
  if (!FStatusBarEnabled || url.isEmpty()) {
    StatusBubble->hide();
    return;
  }
  StatusBubble->setText(url);
  StatusBubble->adjustSize();
  StatusBubble->setMaximumWidth(BrowserParent->width());
  StatusBubble->move(0, BrowserParent->height() - StatusBubble->height());
  StatusBubble->show();
  StatusBubble->raise();
}

void TfrmMain::InspectElement() {
  ShowDevTools();
  if (FPage && FDevTools) FPage->triggerAction(QWebEnginePage::InspectElement);
}

void TfrmMain::ShowDevTools() {
  if (!text::iequals(Current().Developer, "true") || !FPage) return;
  if (!FDevTools) {
    // The tools window belongs to this page; closing it only hides it.
    FDevTools = new QWebEngineView();
    FDevTools->setPage(new QWebEnginePage(FProfile, FDevTools));
    FDevTools->setWindowTitle(windowTitle() + QStringLiteral(" - Developer Tools"));
    FDevTools->resize(1000, 700);
    FPage->setDevToolsPage(FDevTools->page());
  }
  FDevTools->show();
  FDevTools->raise();
  FDevTools->activateWindow();
}

} // namespace brn::host
