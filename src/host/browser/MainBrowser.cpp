// The main browser of TfrmMain: runtime check, engine start and wait,
// creation, settings applied after creation, the injected scripts, and the
// navigation, title, context-menu and message events.
#include "window/MainWindow.h"

#include "bridge/WebAPIGenerator.h"
#include "browser/AppScheme.h"
#include "browser/BrowserExtras.h"
#include "browser/BrowserView.h"
#include "browser/ProfileLocation.h"
#include "browser/RuntimeCheck.h"
#include "browser/RuntimeMissingDialog.h"
#include "browser/WebViewChannel.h"
#include "common/HostLog.h"
#include "common/Text.h"
#include "window/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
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

namespace brn::host {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kEngineWaitMs = 5000;
const char kCRLF[] = "\r\n";

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Brennimar"), text, QMessageBox::Ok, parent);
  box.exec();
}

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
  if (text::iequals(s.AutoPlay, "true"))
    FProfile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

  FSchemeHandler = new TAppSchemeHandler(&FMemoryFiles, g.AppFolder, FProfile);
  FSchemeHandler->onContentRequest = [this] { ++FVFSRequestCount; };
  FProfile->installUrlSchemeHandler(kAppScheme, FSchemeHandler);
  FInterceptor = new TFileUrlInterceptor(FProfile);
  FProfile->setUrlRequestInterceptor(FInterceptor);
  FEngineInitialized = true;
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

  FChannel = new QWebChannel(FPage);
  FChannelObject = new TWebViewChannel(FChannel);
  FChannel->registerObject(QString::fromLatin1(kChannelObjectName), FChannelObject);
  FPage->setWebChannel(FChannel, QWebEngineScript::ApplicationWorld);
  connect(FChannelObject, &TWebViewChannel::messageReceived, this, &TfrmMain::WebMessageReceived);
  InstallPageScripts();

  WVBrowser1 = new TBrowserView(BrowserParent);
  WVBrowser1->setPage(FPage);
  WVBrowser1->onContextMenu = [this](QContextMenuEvent* e) { ContextMenuRequested(e); };
  BrowserParent->layout()->addWidget(WVBrowser1);

  connect(FPage, &QWebEnginePage::loadStarted, this, &TfrmMain::NavigationStarting);
  connect(FPage, &QWebEnginePage::loadFinished, this, &TfrmMain::NavigationCompleted);
  connect(FPage, &QWebEnginePage::titleChanged, this, &TfrmMain::DocumentTitleChanged);
  connect(FPage, &QWebEnginePage::linkHovered, this, &TfrmMain::ShowLinkInStatusBar);
  connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            const QString text = QStringLiteral("the page process ended (status %1, exit code %2)")
                                     .arg(int(status))
                                     .arg(exitCode);
            // Before the first page completed, the engine never came up.
            if (!FFirstNavigationCompleted) EngineFailed(text);
            else DebugOutput(QStringLiteral("Browser process failure: ") + text);
          });

  AfterCreated();
  if (!FStartUrl.isEmpty()) FPage->load(ToBrowserUrl(FStartUrl));
}

QStringList TfrmMain::TrustedOrigins() const {
  QStringList origins{QStringLiteral("app://content")};
  const QString home = QString::fromStdString(FProjectManager->Current().HomePage);
  const QUrl url(home);
  const QString scheme = url.scheme().toLower();
  if (IsUrl(home) && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
    origins << OriginOf(url);
  return origins;
}

bool TfrmMain::IsTrustedOrigin(const QUrl& url) const { return TrustedOrigins().contains(OriginOf(url)); }

// The scripts every document of the main frame gets. They run before any of
// the page's own scripts (document creation), in this order: the channel in
// its private world, chrome.webview, then the page API with the fetch wrapper
// and the application's start script.
void TfrmMain::InstallPageScripts() {
  const TProjectItem& s = Current();
  QWebEngineScriptCollection& scripts = FPage->scripts();
  scripts.insert(MakeScript(QStringLiteral("brennimar-channel"), ChannelConnectorScript(TrustedOrigins()),
                            QWebEngineScript::DocumentCreation, QWebEngineScript::ApplicationWorld));
  scripts.insert(MakeScript(QStringLiteral("brennimar-webview"), WebViewShimScript(),
                            QWebEngineScript::DocumentCreation, QWebEngineScript::MainWorld));

  QString start = qs(TWebAPIGenerator::GenerateWebAPIJavaScript());
  start += QLatin1String(kCRLF) + qs(TWebAPIGenerator::GenerateFetchShim());
  if (!s.JavaScript.empty()) start += QLatin1String(kCRLF) + qs(s.JavaScript);
  scripts.insert(MakeScript(QStringLiteral("brennimar-page-api"), start, QWebEngineScript::DocumentCreation,
                            QWebEngineScript::MainWorld));

  QString ready;
  if (!s.JavaScript2.empty()) ready += qs(s.JavaScript2) + QLatin1String(kCRLF);
  ready += qs(TWebAPIGenerator::GenerateShowAboutScript()) + QLatin1String(kCRLF);
  scripts.insert(MakeScript(QStringLiteral("brennimar-content-loaded"), ready, QWebEngineScript::DocumentReady,
                            QWebEngineScript::MainWorld));
}

void TfrmMain::AfterCreated() {
  const TProjectItem& s = Current();
  // 1.
  WebPanel->raise();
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
  // The page API and the start script are injected by the document-creation scripts.
}

void TfrmMain::NavigationCompleted(bool) {
  const TProjectItem& s = Current();
  if (!FFirstNavigationCompleted) {
    FFirstNavigationCompleted = true;
    FMemoryFiles.releaseFilling(); // the start is over: the rest of the content may be read now
    FBrowserExpanded = true;
    LayoutClient();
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
  RunScript(script);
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

void TfrmMain::WebMessageReceived(const QString& origin, const QString& message) {
  // Only the main frame of a trusted origin may use the native API; the
  // origin reported by the channel must also be the one the page shows now.
  if (!FPage) return;
  const QUrl current = FPage->url();
  if (!IsTrustedOrigin(current) || OriginOf(current) != origin) {
    DebugOutput(QStringLiteral("Message ignored from untrusted origin: ") + origin);
    return;
  }
  const QByteArray text = message.toUtf8();
  FDispatcher.dispatch(std::string_view(text.constData(), size_t(text.size())));
}

void TfrmMain::RunScript(const QString& script) {
  if (FPage) FPage->runJavaScript(script, QWebEngineScript::MainWorld);
}

void TfrmMain::PostWebMessage(const QString& text) {
  if (FChannelObject) FChannelObject->sendToPage(text);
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
