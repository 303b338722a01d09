#include "window/MainWindow.h"

#include "browser/AppScheme.h"
#include "browser/BrowserView.h"
#include "common/DebugLog.h"
#include "common/HostLog.h"
#include "common/Text.h"
#include "content/ExecutableImage.h"
#include "dev/DevelopmentMode.h"
#include "services/LanguageDialog.h"
#include "services/UserHive.h"
#include "startup/StartUp.h"
#include "styles/StyleSheets.h"
#include "window/AboutBox.h"
#include "window/BuiltinMenus.h"
#include "window/DragPanel.h"
#include "window/PopoutMode.h"
#include "window/ShadowBox.h"
#include "window/TrayControl.h"
#include "window/WindowKeys.h"
#include "window/WindowPlacement.h"
#include "ui/DebugConsole.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QMovie>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

namespace brn::host {

bool CloseAllowed = false;

THostGlobals& Globals() {
  static THostGlobals globals;
  return globals;
}

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
bool onIfTrue(const std::string& s) { return readrule::onIfTrue(s); }
bool offIfFalse(const std::string& s) { return readrule::offIfFalse(s); }

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Brennimar"), text, QMessageBox::Ok, parent);
  box.exec();
}

// Removes a folder with its contents; every error is ignored.
void DeleteFolder(const QString& path) {
  if (path.isEmpty()) return;
  QDir dir(path);
  if (dir.exists()) dir.removeRecursively();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TfrmMain::TfrmMain(std::unique_ptr<TProjectManager> projectManager, QStringList args, QWidget* parent)
    : QMainWindow(parent), FProjectManager(std::move(projectManager)), FArgs(std::move(args)) {
  // 1. The window as designed.
  BuildDesign();
  // 2. The store lists start empty (FMemoryFiles); 3. the settings manager is ours.
  // 4. Language tables.
  LoadLanguageTables();
  FormCreate();
}

TfrmMain::~TfrmMain() {
  ReleaseBrowser();
  if (debuglog::debugMode()) debuglog::setConsoleSink(nullptr);
}

void TfrmMain::BuildDesign() {
  QFont designFont(QStringLiteral("Segoe UI"));
  designFont.setPixelSize(13);
  setFont(designFont);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ClientArea = new QWidget(central);
  ClientArea->installEventFilter(this);
  column->addWidget(ClientArea, 1);

  WebPanel = new QWidget(ClientArea);
  WebPanel->setObjectName(QStringLiteral("WebPanel"));
  WebPanel->setGeometry(0, 0, 1, 1);
  auto* panelLayout = new QVBoxLayout(WebPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  BrowserParent = new QWidget(WebPanel);
  BrowserParent->setObjectName(QStringLiteral("BrowserParent"));
  BrowserParent->setAutoFillBackground(true);
  QPalette pal = BrowserParent->palette();
  pal.setColor(QPalette::Window, QColor(0x22, 0x22, 0x22));
  BrowserParent->setPalette(pal);
  auto* parentLayout = new QVBoxLayout(BrowserParent);
  parentLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(BrowserParent);

  StatusBubble = new QLabel(BrowserParent);
  StatusBubble->setObjectName(QStringLiteral("StatusBubble"));
  StatusBubble->setStyleSheet(QStringLiteral(
      "background: #f2f2f2; color: #202020; border: 1px solid #c0c0c0; padding: 2px 6px;"));
  StatusBubble->hide();

  ProgressBar1 = new QProgressBar(ClientArea);
  ProgressBar1->setFixedSize(313, 17);
  ProgressBar1->setTextVisible(false);

#ifdef BRENNIMAR_DEBUG_MODE
  debugMessagesMem = new TDebugList(central);
  column->addWidget(debugMessagesMem);
  debuglog::setConsoleSink([list = QPointer<TDebugList>(debugMessagesMem)](std::string_view line) {
    if (list) list->appendLine(QString::fromUtf8(line.data(), qsizetype(line.size())));
  });
#endif

  setCentralWidget(central);
  // The page-built menu bar stays out of sight until it has entries.
  menuBar()->setVisible(false);

  FPlacement = std::make_unique<TWindowPlacement>(*this);
  FTray = new TTrayControl(*this);
  FPopout = new TPopoutMode(*this);
  FMenus = new TBuiltinMenus(*this);
  FKeys = new TWindowKeys(*this);

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

  Timer2 = new QTimer(this);
  Timer2->setInterval(20);
  connect(Timer2, &QTimer::timeout, this, [this] {
    const int next = ProgressBar1->value() + 1;
    ProgressBar1->setValue(next >= ProgressBar1->maximum() ? ProgressBar1->minimum() : next);
  });

  startTimer = new QTimer(this);
  connect(startTimer, &QTimer::timeout, this, [this] {
    if (!FStartStepDone) StartStep();
    else FadeInTick();
  });

  resize(683, 530);
}

void TfrmMain::LoadLanguageTables() {
  // The user's stored language (asked for on the first start when every
  // language is offered), else the configured one, else English. The
  // window is not up yet, so the dialog and the message stand alone.
  const TProjectItem& s = Current();
  const bool loaded =
      LoadStartupLanguageTables(s, nullptr, [&] { ApplyBuiltInStyle(qs(s.Style).toUpper()); });
  if (!loaded) {
    ShowMessage(nullptr, QStringLiteral("Failed to Load Resource Language!"));
    return;
  }
  DebugOutput(QStringLiteral("Language table loaded: 0001=") + LanguageText(QStringLiteral("0001")));
}

QString TfrmMain::LanguageText(const QString& key) const { return brn::host::LanguageText(key); }

void TfrmMain::FormCreate() {
  TProjectItem& s = Current();
  THostGlobals& g = Globals();

  // 1.
  FBrowserExpanded = false;
  FMenus->BuildPresetTrayPopupMenu();
  TrayIcon()->setContextMenu(FMenus->PresetTrayPopupMenu);
  FMenus->BuildBrowsePopupMenu();

  // 2. Invisible until the start animation.
  setWindowOpacity(0.0);

  // 3. Folders and identity; the caption.
  g.ExePath = ExecutablePath();
  g.AppId = qs(s.GUID);
  g.ContentPassword = qs(contentPasswordFor(s.ContentHash, s.GUID));
  FMemoryFiles.setContentPassword(g.ContentPassword.toStdString());
  const AppFolders folders =
      AppFoldersFor(g.ExePath, QDir::tempPath(), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath(), g.AppId);
  g.AppFolder = folders.AppFolder;
  // A development run has the project's folder where a packed program has its own.
  if (const dev::DevelopmentRun* run = CurrentDevelopmentRun()) {
    g.AppFolder = qs(run->folder);
    if (!g.AppFolder.endsWith(QLatin1Char('/'))) g.AppFolder += QLatin1Char('/');
  }
  g.TempFolder = folders.TempFolder;
  g.AppTempFolder = folders.AppTempFolder;
  setWindowTitle(qs(s.WinTitle));

  // 4. Developer tools follow the settings (opened through ShowDevTools).
  // 5. About entries (with those of step 17).
  FMenus->ApplySettingsVisibility();

  // 6. Shadow.
  FShadow1 = new TShadowBox(WebPanel);
  ApplyShadowSettings();

  // 7. The temporary folder.
  QDir().mkpath(g.AppTempFolder);

  // 8. Visual style by the command line.
  const StyleChoice styleChoice = StyleChoiceFor(FArgs);
  switch (styleChoice.kind) {
  case StyleChoice::File: LoadStyleFile(styleChoice.value); break;
  case StyleChoice::BuiltIn: ApplyBuiltInStyle(styleChoice.value); break;
  case StyleChoice::Configured: ApplyBuiltInStyle(qs(s.Style).toUpper()); break;
  case StyleChoice::None: break;
  }

  // 9. Per-user data folder.
  g.AppDataFolder = folders.AppDataFolder;
  g.BrowserDataFolder = folders.BrowserDataFolder;
  g.UserSettingsKey = folders.UserSettingsKey;
  QDir().mkpath(g.AppDataFolder);

  // 10. Browser runtime present?
  if (!CheckBrowserRuntime()) return;

  // 11. and 12. Browser arguments and the engine start.
  StartBrowserEngine();
  DebugOutput(QStringLiteral("webViewPath=") + g.AppTempFolder);
  DebugOutput(QStringLiteral("param0=") + g.ExePath);

  // 13. Start address.
  FStartUrl = StartUrlFor(FArgs, qs(s.HomePage));

  // 14. Packaged content.
  if (!LoadPackagedContent()) return;

  // 15.
  CloseAllowed = false;
  FMouseInForm = false;

  // 16. The window menu's "About" entry has no counterpart on this desktop.

  // 17. Menu entries that follow the settings: step 5.
  // 18. Popout edge checks: the popout mode's timer.
  // 19. and 25. Tray icon.
  FTray->SetUp();

  // 20. to 24. Stay on top, caption buttons, border, state, frameless.
  ApplyWindowFrame();
  TrayIcon()->setVisible(text::iequals(s.UseTrayIcon, "True") && QSystemTrayIcon::isSystemTrayAvailable());

  // 26. Per-user settings and start-up behaviour.
  ApplyPerUserSettings();

  // 27. Placement and size. Moving or resizing a window drops its maximized
  // state, so the state chosen above is put back afterwards.
  const Qt::WindowStates chosenState = windowState();
  const int listHeight = debugMessagesMem && !debugMessagesMem->isHidden() ? 65 : 0;
  FPlacement->ApplyInitialPlacement(text::iequals(s.WinResizable, "True"), !FResizable, listHeight);
  setWindowState(chosenState);

  // 28. Progress bar.
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  LayoutClient();
  Timer2->start();

  // 29. to 31. Page-built menus: bridge/MenuAndStyleCommandsWiring.cpp, wired with the page services.

  // 32. Accelerator keys plug into the browser view when it is created.
  // 33. Captions of the built-in menus.
  FMenus->ApplyMenuLanguage();

  RegisterHostCommands();
}

bool TfrmMain::ApplyBuiltInStyle(const QString& name) { return ApplyBuiltInStyleSheet(name); }

bool TfrmMain::LoadStyleFile(const QString& path) { return ApplyStyleSheetFile(path); }

void TfrmMain::ApplyShadowSettings() {
  const TProjectItem& s = Current();
  const bool visible = text::iequals(s.UseShadow, "True");
  FShadow1->setEnabledShadow(visible);
  if (!visible) return;
  if (auto color = ReadColor(qs(s.ShadowColor))) FShadow1->setShadowColor(*color);
  FShadow1->setOpacity(readrule::integer(s.ShadowAlpha, 200));
  FShadow1->setOffsets(readrule::integer(s.ShadowOffsetX, 10), readrule::integer(s.ShadowOffsetY, 10));
  FShadow1->setBlur(readrule::integer(s.ShadowBlur, 5));
}

void TfrmMain::ApplyWindowFrame() {
  const TProjectItem& s = Current();
  const bool minBtn = offIfFalse(s.WinShowMinBtn);
  const bool maxBtn = offIfFalse(s.WinShowMaxBtn);
  FResizable = offIfFalse(s.WinResizable);
  const bool frameless = onIfTrue(s.WinFrameless);

  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (frameless) {
    // No caption buttons and no window menu; without a sizeable frame, no border at all.
    flags |= FResizable ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
  } else {
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minBtn) flags |= Qt::WindowMinimizeButtonHint;
    if (maxBtn) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (onIfTrue(s.WinStayOnTop)) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);

  setWindowState(onIfTrue(s.WinFullScreen) ? Qt::WindowMaximized : Qt::WindowNoState);
  if (frameless) CreateDragPanel();
}

void TfrmMain::CreateDragPanel() {
  DragPanel = new TDragPanel(ClientArea);
  LayoutClient();
}

void TfrmMain::ApplyPerUserSettings() {
  const TProjectItem& s = Current();
  const bool trayIcon = text::iequals(s.UseTrayIcon, "true");
  platform::PerUserSettings user = UserSettingsFor(s);
  // Reading also adds or removes the start-with-session entry as
  // StartupBehavior says.
  FChoices = user.LoadChoices(s.StartupBehavior, trayIcon);
  FMenus->ShowUserChoices(FChoices);
  if (FChoices.UsePopOutFlag) FPopout->SetEnabled(true);

  if (FChoices.StartMinFlag) {
    // Hidden in the tray: never shown, so no taskbar button either. A
    // desktop without a tray could never bring such a window back, so
    // there it starts minimized instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      FStartHidden = true;
      FTray->Icon()->show();
    } else {
      setWindowState(windowState() | Qt::WindowMinimized);
    }
  }
  if (FChoices.StartMaxFlag) {
    setWindowState((windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
    LastWindowState = Qt::WindowMaximized;
  }
}

bool TfrmMain::LoadPackagedContent() {
  if (CurrentDevelopmentRun()) {
    // The project's files as they are on disk; the page reloads when one changes.
    const QString failure = ServeDevelopmentFiles(FMemoryFiles, this, [this] {
      if (QWebEngineView* view = Browser()) view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    });
    if (failure.isEmpty()) return true;
    ShowMessage(nullptr, QStringLiteral("The development run cannot start.\n\n") + failure);
    FTerminateRequested = true;
    FExitCode = 1;
    return false;
  }
  const std::string exe = Globals().ExePath.toStdString();
  // A damaged program says so and ends, instead of opening on a page that
  // cannot be found.
  QString failure;
  try {
    std::string reason;
    // The archive is read in the background once the first page is up (or
    // after two seconds); the page's own requests are read as they come.
    FMemoryFiles.deferFilling(std::chrono::milliseconds(2000));
    if (!FMemoryFiles.LoadZipFromExe(exe, [&reason](const std::string& message) { reason = message; }))
      failure = reason.empty() ? QStringLiteral("The packaged content was not found.") : qs(reason);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty()) {
    try {
      FMemoryFiles.LoadExternalEncryptedFiles(Globals().AppFolder.toStdString());
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
  }
  if (failure.isEmpty()) return true;
  DebugOutput(QStringLiteral("Loading the packaged content failed: ") + failure);
  ShowMessage(nullptr, QStringLiteral("This program is damaged and cannot start.\n\n") + Globals().ExePath +
                           QStringLiteral("\n") + failure);
  FTerminateRequested = true;
  FExitCode = 1;
  return false;
}

// ---------------------------------------------------------------------------
// Showing and the start animation

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    FShown = true;
    FPlacement->FirstShown();
    FormShow();
  }
}

void TfrmMain::FormShow() {
  if (FTerminateRequested) return;
  if (!FEngineError.isEmpty()) ShowMessage(this, FEngineError);
  else if (FEngineInitialized) CreateBrowser();
  else {
    FEngineWait.start();
    Timer1->start();
  }
  startTimer->start(1000);
}

void TfrmMain::StartStep() {
  startTimer->stop();
  FStartStepDone = true;
  if (SetUpBackgroundImage()) {
    setWindowOpacity(1.0);
    SetWebPanelMargins(FPlacement->AppMargin());
    update();
    return;
  }
  // Fade in.
  FFadeClock.start();
  startTimer->start(16);
}

bool TfrmMain::SetUpBackgroundImage() {
  const std::string configured = Current().BackgroundImg;
  if (configured.empty()) return false;
  try {
    QString name = qs(configured);
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
    const auto bytes = FMemoryFiles.GetMemoryFileStream(("appback-" + name).toStdString());
    if (!bytes) return false;
    const QByteArray data = QByteArray::fromStdString(*bytes);
    auto* picture = new QLabel(ClientArea);
    picture->setObjectName(QStringLiteral("BackgroundImage"));
    picture->setScaledContents(true);
    if (name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
      auto* buffer = new QBuffer(picture);
      buffer->setData(data);
      buffer->open(QIODevice::ReadOnly);
      auto* movie = new QMovie(buffer, QByteArray(), picture);
      if (!movie->isValid()) {
        delete picture;
        return false;
      }
      movie->setSpeed(100);
      picture->setMovie(movie);
      movie->start();
    } else {
      QPixmap pixmap;
      if (!pixmap.loadFromData(data)) {
        delete picture;
        return false;
      }
      picture->setPixmap(pixmap);
    }
    BackgroundImage = picture;
    BackgroundImage->setGeometry(ClientArea->rect());
    BackgroundImage->lower();
    BackgroundImage->show();
    return true;
  } catch (...) {
    return false;
  }
}

void TfrmMain::FadeInTick() {
  const qint64 t = FFadeClock.elapsed();
  if (t < 50) SetWebPanelMargins(FPlacement->AppMargin());
  if (t < 500) {
    setWindowOpacity(FadeInOpacity(t) / 255.0);
    return;
  }
  setWindowOpacity(1.0);
  startTimer->stop();
}

void TfrmMain::SetWebPanelMargins(int margin) {
  FWebPanelMargin = margin;
  LayoutClient();
}

void TfrmMain::LayoutClient() {
  const QRect client = ClientArea->rect();
  if (FBrowserExpanded) {
    const int m = FWebPanelMargin;
    WebPanel->setGeometry(client.adjusted(m, m, -m, -m));
  }
  ProgressBar1->move((client.width() - ProgressBar1->width()) / 2, (client.height() - ProgressBar1->height()) / 2);
  if (BackgroundImage) BackgroundImage->setGeometry(client);
  if (DragPanel) DragPanel->Layout(client);
  if (StatusBubble && StatusBubble->isVisible())
    StatusBubble->move(0, BrowserParent->height() - StatusBubble->height());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!(windowState() & Qt::WindowMinimized)) LastWindowState = windowState();
  if (FPlacement) FPlacement->RememberOuterRect();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (FPlacement) FPlacement->RememberOuterRect();
}

bool TfrmMain::event(QEvent* event) {
  // Adding the browser view makes the toolkit replace the native window,
  // and the new one would open without the minimized, maximized or
  // full-screen state.
  if (event->type() == QEvent::WinIdChange && windowHandle() &&
      (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    windowHandle()->setWindowStates(windowState() & ~Qt::WindowActive);
  return QMainWindow::event(event);
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !FShown) return;
  const Qt::WindowStates oldState = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  FPlacement->StateChanged(oldState);
  // The application's minimize handling: to the tray when the user chose so.
  if ((windowState() & Qt::WindowMinimized) && !(oldState & Qt::WindowMinimized))
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) FTray->MinimizeHandler();
    });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ClientArea && event->type() == QEvent::Resize) LayoutClient();
  // The pointer over the window's own surface (around the browser) counts
  // as being in the window for the popout mode.
  if (watched == ClientArea && event->type() == QEvent::Enter) FMouseInForm = true;
  if (watched == ClientArea && event->type() == QEvent::Leave && !frameGeometry().contains(QCursor::pos()))
    FMouseInForm = false;
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Closing

void TfrmMain::ExitApplication() {
  CloseAllowed = true;
  close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (FClosed) {
    event->accept();
    return;
  }
  // The caption's close button (and the window manager's close) decide by
  // MinToTrayOnClose; every other close request comes with CloseAllowed set.
  if (event->spontaneous()) CloseAllowed = text::iequals(Current().MinToTrayOnClose, "false");
  if (!FormCloseQuery(event->spontaneous())) {
    event->ignore();
    return;
  }
  event->accept();
  FClosed = true;
  FormClose();
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TfrmMain::FormCloseQuery(bool) {
  if (CloseAllowed) return true;
  FPlacement->RememberOuterRect();
  FTray->HideToTray();
  return false;
}

void TfrmMain::FormClose() {
  const TProjectItem& s = Current();
  const THostGlobals& g = Globals();
  // 1. The host's own drop target is released with the view.
  // 2.
  Timer1->stop();
  // 3. The user's choices always; the outer rectangle unless the window
  // fills the screen (maximized, or full screen by the page's command).
  {
    platform::PerUserSettings user = UserSettingsFor(s);
    user.SaveChoices(FChoices);
    FPlacement->SaveUserWinPos(user);
  }
  // 4.
  FPopout->Stop();
  // 5. The temporary folder, only when it really is ours.
  if (IsPlainFolderName(g.AppId)) DeleteFolder(g.AppTempFolder);
  // 6. and 7. Browser data.
  if (onIfTrue(s.DelUserDataFolder)) {
    hide();
    ReleaseBrowser();
    QEventLoop wait;
    QTimer::singleShot(500, &wait, &QEventLoop::quit);
    wait.exec();
    if (IsPlainFolderName(g.AppId)) DeleteFolder(g.BrowserDataFolder);
  } else if (onIfTrue(s.ClearCache) && FProfile) {
    FProfile->clearHttpCache();
    const QString cache = FProfile->cachePath();
    ReleaseBrowser();
    DeleteFolder(cache);
  }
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

// ---------------------------------------------------------------------------
// Single instance and raising the window

qint32 TfrmMain::InstanceMessageReceived(const InstanceMessage& message) {
  // The new instance restores and raises this window before it sends either
  // message; here the running instance does that on its behalf.
  auto restoreAndRaise = [this] {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
  };
  switch (message.msg) {
  case kMsgCopyData:
    restoreAndRaise();
    return 0; // the hand-over of arguments is not accepted
  case kMsgActivateInstance:
    restoreAndRaise();
    return WMActivateInstance();
  default:
    return 0;
  }
}

qint32 TfrmMain::WMActivateInstance() {
  DebugOutput(QStringLiteral("Activated by another instance"));
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  BringTheWindowUp();
  return 1;
}

void TfrmMain::BringTheWindowUp() { FTray->BringTheWindowUp(); }

void TfrmMain::MinimizeApplication() {
  // Minimized first; the minimize handling (changeEvent) takes it to the tray.
  showMinimized();
}

void TfrmMain::DisplayAbout() { ShowAboutBox(*this); }

QMenu* TfrmMain::BrowsePopup() const { return FMenus ? FMenus->BrowsePopupMenu : nullptr; }

QSystemTrayIcon* TfrmMain::TrayIcon() const { return FTray ? FTray->Icon() : nullptr; }

} // namespace brn::host
