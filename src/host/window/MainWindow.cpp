#include "window/MainWindow.h"

#include "browser/PageDialogs.h"
#include "common/DebugLog.h"
#include "common/HostLog.h"
#include "common/MessageBox.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "services/LanguageDialog.h"
#include "services/UserHive.h"
#include "startup/StartupLoader.h"
#include "styles/StyleSheets.h"
#include "window/AboutBox.h"
#include "window/AppIcon.h"
#include "window/BuiltinMenus.h"
#include "window/CloseGuard.h"
#include "window/DragPanel.h"
#include "window/InstanceActivation.h"
#include "window/PopoutMode.h"
#include "window/ShadowBox.h"
#include "window/StartAnimation.h"
#include "window/TrayControl.h"
#include "window/WindowKeys.h"
#include "window/WindowPlacement.h"
#include "ui/DebugConsole.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMoveEvent>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace brn::host {

bool CloseAllowed = false;

namespace {

bool onIfTrue(const std::string& s) { return readrule::onIfTrue(s); }
bool offIfFalse(const std::string& s) { return readrule::offIfFalse(s); }

} // namespace

// ---------------------------------------------------------------------------
// Construction

TfrmMain::TfrmMain(std::unique_ptr<TProjectManager> projectManager, QStringList args, QWidget* parent)
    : QMainWindow(parent), FProjectManager(std::move(projectManager)), FArgs(std::move(args)) {
  // 1. The window as designed.
  BuildDesign();
  // 2. The store lists start empty (FMemoryFiles); 3. the settings manager is ours.
  // 4. Language tables.
  FStartup->LoadLanguageTables();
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

  // Until the first page is complete the browser sits at its final size
  // under a cover in the window's colour: the page lays out once, for the
  // size it keeps, and no white or half-drawn page shows.
  StartCover = new QWidget(ClientArea);
  StartCover->setObjectName(QStringLiteral("StartCover"));
  StartCover->setAutoFillBackground(true);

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

  FStartup = std::make_unique<TStartupLoader>(*this);
  FFolders = std::make_unique<TProgramFolders>(*this);
  FPlacement = std::make_unique<TWindowPlacement>(*this);
  FTray = new TTrayControl(*this);
  FPopout = new TPopoutMode(*this);
  FMenus = new TBuiltinMenus(*this);
  FKeys = new TWindowKeys(*this);
  FInstanceActivation = std::make_unique<TInstanceActivation>(*this);
  FCloseGuard = new TCloseGuard(this, [this] {
    CloseAllowed = true;
    close();
  });
  TPageDialogs::SetPersonCloses(this, [this] { CloseByPerson(); });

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

  FStartAnimation = new TStartAnimation(*this);

  resize(683, 530);
}

QString TfrmMain::LanguageText(const QString& key) const { return brn::host::LanguageText(key); }

void TfrmMain::FormCreate() {
  TProjectItem& s = Current();
  THostGlobals& g = Globals();

  // 1.
  FMenus->BuildPresetTrayPopupMenu();
  TrayIcon()->setContextMenu(FMenus->PresetTrayPopupMenu);
  FMenus->BuildBrowsePopupMenu();

  // 2. Invisible until the start animation.
  setWindowOpacity(0.0);

  // 3. Folders and identity; the caption.
  FFolders->SetUpIdentity();
  setWindowTitle(qs(s.WinTitle));

  // 4. Developer tools follow the settings (opened through ShowDevTools).
  // 5. About entries (with those of step 17).
  FMenus->ApplySettingsVisibility();

  // 6. Shadow.
  FShadow1 = new TShadowBox(WebPanel);
  ApplyShadowSettings(*FShadow1, s);

  // 7. The temporary folder.
  FFolders->MakeTemporaryFolder();

  // 8. Visual style by the command line.
  ApplyStartupStyle(FArgs, qs(s.Style).toUpper());

  // 9. Per-user data folder.
  FFolders->SetUpUserDataFolder();

  // 10. Browser runtime present?
  if (!CheckBrowserRuntime()) return;

  // 11. and 12. Browser arguments and the engine start.
  StartBrowserEngine();
  DebugOutput(QStringLiteral("webViewPath=") + g.AppTempFolder);
  DebugOutput(QStringLiteral("param0=") + g.ExePath);

  // 13. Start address.
  FStartUrl = StartUrlFor(FArgs, qs(s.HomePage));

  // 14. Packaged content.
  if (!FStartup->LoadPackagedContent()) {
    FTerminateRequested = true;
    FExitCode = 1;
    return;
  }

  // 15.
  CloseAllowed = false;
  FMouseInForm = false;

  // 16. The window menu's "About" entry has no counterpart on this desktop.

  // 17. Menu entries that follow the settings: step 5.
  // 18. Popout edge checks: the popout mode's timer.
  // 19. and 25. Tray icon, with the program's icon as the window's.
  ApplyAppIcon(*this);
  FTray->SetUp();

  // 20. to 24. Stay on top, caption buttons, border, state, frameless.
  ApplyWindowFrame();
  TrayIcon()->setVisible(text::iequals(s.UseTrayIcon, "True") && QSystemTrayIcon::isSystemTrayAvailable());

  // 26. Per-user settings and start-up behaviour.
  FStartup->ApplyPerUserSettings();

  // 27. Placement and size. Moving or resizing a window drops its maximized
  // state, so the state chosen above is put back afterwards.
  const Qt::WindowStates chosenState = windowState();
  const int listHeight = debugMessagesMem && !debugMessagesMem->isHidden() ? 65 : 0;
  FPlacement->ApplyInitialPlacement(text::iequals(s.WinResizable, "True"), !FResizable, listHeight);
  setWindowState(chosenState);
  // The margin is part of the page's area from its first paint.
  FWebPanelMargin = FPlacement->AppMargin();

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

// ---------------------------------------------------------------------------
// Showing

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
  CreateBrowserWhenReady();
  FStartAnimation->Begin();
}

void TfrmMain::LayoutClient() {
  const QRect client = ClientArea->rect();
  const int m = FWebPanelMargin;
  WebPanel->setGeometry(client.adjusted(m, m, -m, -m));
  if (StartCover) StartCover->setGeometry(WebPanel->geometry());
  ProgressBar1->move((client.width() - ProgressBar1->width()) / 2, (client.height() - ProgressBar1->height()) / 2);
  if (FStartAnimation) FStartAnimation->Layout(client);
  if (DragPanel) DragPanel->Layout(client);
  if (StatusBubble && StatusBubble->isVisible())
    StatusBubble->move(0, BrowserParent->height() - StatusBubble->height());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!(windowState() & Qt::WindowMinimized)) LastWindowState = windowState();
  if (FPlacement) FPlacement->Configured();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (FPlacement) FPlacement->Configured();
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
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Closing

void TfrmMain::ExitApplication() { FCloseGuard->Request(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (FClosed) {
    event->accept();
    return;
  }
  // The caption's close button (and the window manager's close) decide by
  // MinToTrayOnClose; every other close request comes with CloseAllowed set.
  if (event->spontaneous()) {
    event->ignore();
    CloseByPerson();
    return;
  }
  if (!FormCloseQuery(false)) {
    event->ignore();
    return;
  }
  event->accept();
  FClosed = true;
  FormClose();
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfrmMain::CloseByPerson() {
  if (FClosed) return;
  CloseAllowed = text::iequals(Current().MinToTrayOnClose, "false");
  if (!FormCloseQuery(true)) return;
  // The person closes the program: the page has its say first, and the
  // window closes again once the page lets it go.
  CloseAllowed = false;
  FCloseGuard->Request();
}

bool TfrmMain::FormCloseQuery(bool) {
  if (CloseAllowed) return true;
  FPlacement->RememberOuterRect();
  FTray->HideToTray();
  return false;
}

void TfrmMain::FormClose() {
  const TProjectItem& s = Current();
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
  FFolders->RemoveTemporaryFolder();
  // 6. and 7. Browser data.
  DropBrowserData();
}

// ---------------------------------------------------------------------------
// Single instance and raising the window

qint32 TfrmMain::InstanceMessageReceived(const InstanceMessage& message) {
  return FInstanceActivation->MessageReceived(message);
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
