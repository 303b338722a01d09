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
#include "window/ShadowBox.h"
#include "ui/DebugConsole.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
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

  TrayIcon1 = new QSystemTrayIcon(this);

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
  BuildPresetTrayPopupMenu();
  TrayIcon1->setContextMenu(PresetTrayPopupMenu);
  BuildBrowsePopupMenu();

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
  // 5. About entries.
  const bool aboutVisible = !text::iequals(s.DisableAboutFrm, "True");
  About1->setVisible(aboutVisible);
  About2->setVisible(aboutVisible);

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

  // 17. Menu entries that follow the settings.
  DeveloperConsole1->setVisible(text::iequals(s.Developer, "True"));
  const bool languages = text::iequals(s.AllLanguages, "True");
  LanguageMenuItem->setVisible(languages);
  Language1->setVisible(languages);

  // 18. Popout edge checks.
  FMouseTimer = new QTimer(this);
  FMouseTimer->setInterval(200);

  // 19. and 25. Tray icon.
  TrayIcon1->setToolTip(qs(s.WinTitle));
  QIcon icon = windowIcon();
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  TrayIcon1->setIcon(icon);

  // 20. to 24. Stay on top, caption buttons, border, state, frameless.
  ApplyWindowFrame();
  TrayIcon1->setVisible(text::iequals(s.UseTrayIcon, "True") && QSystemTrayIcon::isSystemTrayAvailable());

  // 26. Per-user settings and start-up behaviour.
  ApplyPerUserSettings();

  // 27. Placement and size. Moving or resizing a window drops its maximized
  // state, so the state chosen above is put back afterwards.
  const Qt::WindowStates chosenState = windowState();
  ApplyInitialPlacement(text::iequals(s.WinResizable, "True"));
  setWindowState(chosenState);

  // 28. Progress bar.
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  LayoutClient();
  Timer2->start();

  // 29. to 31. Page-built menus.
  CreatePageMenus();

  // 32. Accelerator keys plug into the browser view when it is created.
  // 33. Captions of the built-in menus.
  ApplyMenuLanguage();

  RegisterHostCommands();
}

void TfrmMain::BuildPresetTrayPopupMenu() {
  PresetTrayPopupMenu = new QMenu(this);
  QMenu* m = PresetTrayPopupMenu;
  auto checkItem = [m](const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setCheckable(true);
    return a;
  };
  ShowWindow1 = m->addAction(QStringLiteral("Show Window"));
  connect(ShowWindow1, &QAction::triggered, this, &TfrmMain::BringTheWindowUp);
  m->addSeparator();
  UsePopout1 = checkItem(QStringLiteral("Use Popout"));
  connect(UsePopout1, &QAction::triggered, this, &TfrmMain::UsePopoutClick);
  PopoutPosition1 = m->addMenu(QStringLiteral("Popout Position"));
  auto* edges = new QActionGroup(PopoutPosition1);
  const std::pair<QAction**, const char*> edgeItems[] = {
      {&Left1, "Left"}, {&Top1, "Top"}, {&Right1, "Right"}, {&Bottom1, "Bottom"}};
  for (const auto& [item, caption] : edgeItems) {
    *item = PopoutPosition1->addAction(QString::fromLatin1(caption));
    (*item)->setCheckable(true);
    edges->addAction(*item);
    connect(*item, &QAction::triggered, this, &TfrmMain::PopoutPositionClick);
  }
  m->addSeparator();
  MinimizetoSystemTray2 = checkItem(QStringLiteral("Minimize to System Tray"));
  connect(MinimizetoSystemTray2, &QAction::triggered, this, &TfrmMain::MinimizeToSystemTrayClick);
  RunatWindowStartup1 = checkItem(QStringLiteral("Run at Windows Startup"));
  connect(RunatWindowStartup1, &QAction::triggered, this, &TfrmMain::RunAtStartupClick);
  StartMinimized2 = checkItem(QStringLiteral("Start Minimized"));
  connect(StartMinimized2, &QAction::triggered, this, &TfrmMain::StartMinimizedClick);
  StartMaximized2 = checkItem(QStringLiteral("Start Maximized"));
  connect(StartMaximized2, &QAction::triggered, this, &TfrmMain::StartMaximizedClick);
  m->addSeparator();
  LanguageMenuItem = m->addAction(QStringLiteral("Language..."));
  connect(LanguageMenuItem, &QAction::triggered, this, &TfrmMain::MenuChangeLanguage);
  DeveloperConsole1 = m->addAction(QStringLiteral("Developer Console"));
  connect(DeveloperConsole1, &QAction::triggered, this, &TfrmMain::ShowDevTools);
  m->addSeparator();
  About2 = m->addAction(QStringLiteral("About"));
  connect(About2, &QAction::triggered, this, &TfrmMain::DisplayAbout);
  Help1 = m->addAction(QStringLiteral("Help"));
  Exit2 = m->addAction(QStringLiteral("Exit"));
  connect(Exit2, &QAction::triggered, this, &TfrmMain::ExitApplication);
}

void TfrmMain::BuildBrowsePopupMenu() {
  BrowsePopupMenu = new QMenu(this);
  QMenu* m = BrowsePopupMenu;
  About1 = m->addAction(QStringLiteral("About"));
  connect(About1, &QAction::triggered, this, &TfrmMain::DisplayAbout);
  m->addSeparator();
  Language1 = m->addAction(QStringLiteral("Language"));
  connect(Language1, &QAction::triggered, this, &TfrmMain::MenuChangeLanguage);
  Help2 = m->addAction(QStringLiteral("Help"));
  m->addSeparator();
  auto editing = [this, m](const QString& caption, const QKeySequence& keys, QWebEnginePage::WebAction action) {
    QAction* a = m->addAction(caption);
    a->setShortcut(keys);
    a->setShortcutVisibleInContextMenu(true);
    connect(a, &QAction::triggered, this, [this, action] {
      if (!WVBrowser1) return;
      BrowserParent->setFocus();
      WVBrowser1->triggerPageAction(action);
    });
    return a;
  };
  Cut1 = editing(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), QWebEnginePage::Cut);
  Copy1 = editing(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), QWebEnginePage::Copy);
  Paste1 = editing(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), QWebEnginePage::Paste);
  m->addSeparator();
  Undo1 = editing(QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), QWebEnginePage::Undo);
  Repeat1 = editing(QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), QWebEnginePage::Redo);
  m->addSeparator();
  mnuHome = m->addAction(QStringLiteral("&Home (Alt + Home)"));
  connect(mnuHome, &QAction::triggered, this, [this] {
    if (FPage) FPage->load(ToBrowserUrl(FStartUrl));
  });
  mnuBack = m->addAction(QStringLiteral("Back (Alt + \u2190 )"));
  connect(mnuBack, &QAction::triggered, this, [this] {
    if (WVBrowser1) WVBrowser1->back();
  });
  mnuForward = m->addAction(QStringLiteral("&Forward (Alt + \u2192)"));
  connect(mnuForward, &QAction::triggered, this, [this] {
    if (WVBrowser1) WVBrowser1->forward();
  });
  m->addSeparator();
  TakeScreenshot1 = m->addAction(QStringLiteral("Take Screenshot"));
  TakeScreenshot1->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+S")));
  Print1 = m->addAction(QStringLiteral("Print"));
  Print1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  m->addSeparator();
  MinimizetoTray1 = m->addAction(QStringLiteral("Minimize to Tray"));
  connect(MinimizetoTray1, &QAction::triggered, this, &TfrmMain::MinimizeToTrayClick);
  ExitApplication1 = m->addAction(QStringLiteral("Exit Application"));
  connect(ExitApplication1, &QAction::triggered, this, &TfrmMain::ExitApplication);
  for (QAction* a : m->actions()) a->setShortcutContext(Qt::WidgetShortcut);
}

bool TfrmMain::ApplyBuiltInStyle(const QString& name) {
  // Built-in styles are style sheets stored as "VCLSTYLE" resources.
  try {
    const auto sheet = image::findOwnResource("VCLSTYLE", name.toStdString());
    if (!sheet) return false;
    qApp->setStyleSheet(QString::fromUtf8(sheet->data(), qsizetype(sheet->size())));
    return true;
  } catch (...) {
    return false;
  }
}

bool TfrmMain::LoadStyleFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    DebugOutput(QStringLiteral("Style file could not be loaded: ") + path);
    return false;
  }
  qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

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
  // The panel shown while the window is moved by keyboard and mouse.
  DragPanel = new QWidget(ClientArea);
  DragPanel->setObjectName(QStringLiteral("DragPanel"));
  DragPanel->setAutoFillBackground(true);
  QPalette pal = DragPanel->palette();
  pal.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20, 128));
  DragPanel->setPalette(pal);
  DragPanel->setCursor(Qt::SizeAllCursor);
  DragPanel->setFocusPolicy(Qt::StrongFocus);

  auto* box = new QWidget(DragPanel);
  box->setAutoFillBackground(true);
  QPalette boxPal = box->palette();
  boxPal.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
  box->setPalette(boxPal);
  box->setObjectName(QStringLiteral("DragBox"));
  box->setFixedSize(400, 100);

  auto* label = new QLabel(box);
  label->setGeometry(box->rect());
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont f(QStringLiteral("Segoe UI"), 12);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->setText(QStringLiteral("\U0001F5B1\uFE0F Drag Mode Active\r\n\r\nHold left mouse button to drag window\r\n"
                                "        \u2022 Release to place \u2022         "));
  DragPanel->hide();
  LayoutClient();
}

void TfrmMain::ApplyPerUserSettings() {
  const TProjectItem& s = Current();
  const bool trayIcon = text::iequals(s.UseTrayIcon, "true");
  platform::PerUserSettings user = UserSettingsFor(s);
  // Reading also adds or removes the start-with-session entry as
  // StartupBehavior says.
  FChoices = user.LoadChoices(s.StartupBehavior, trayIcon);

  // Popout mode and edge.
  UsePopout1->setChecked(FChoices.UsePopOutFlag);
  switch (FChoices.EdgePosition) {
  case platform::TEdgePosition::epLeft: Left1->setChecked(true); break;
  case platform::TEdgePosition::epTop: Top1->setChecked(true); break;
  case platform::TEdgePosition::epRight: Right1->setChecked(true); break;
  case platform::TEdgePosition::epBottom: Bottom1->setChecked(true); break;
  }
  if (FChoices.UsePopOutFlag) FMouseTimer->start();

  // Start with the session.
  switch (FChoices.RunAtStartupMenu) {
  case platform::RunAtStartupEntry::Hidden: RunatWindowStartup1->setVisible(false); break;
  case platform::RunAtStartupEntry::Shown:
    RunatWindowStartup1->setVisible(true);
    RunatWindowStartup1->setChecked(FChoices.AutoRunFlag);
    break;
  case platform::RunAtStartupEntry::AsDesigned:
    RunatWindowStartup1->setVisible(true);
    RunatWindowStartup1->setChecked(false);
    break;
  }

  // Tray choices (read only with the tray icon on).
  MinimizetoSystemTray2->setChecked(FChoices.MinToTrayFlag);
  StartMinimized2->setChecked(FChoices.StartMinFlag);
  if (FChoices.StartMinFlag) {
    // Hidden in the tray: never shown, so no taskbar button either. A
    // desktop without a tray could never bring such a window back, so
    // there it starts minimized instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      FStartHidden = true;
      TrayIcon1->show();
    } else {
      setWindowState(windowState() | Qt::WindowMinimized);
    }
  }

  StartMaximized2->setChecked(FChoices.StartMaxFlag);
  if (FChoices.StartMaxFlag) {
    setWindowState((windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
    LastWindowState = Qt::WindowMaximized;
  }
}

void TfrmMain::ApplyInitialPlacement(bool resizable) {
  const TProjectItem& s = Current();
  FAppMargin = readrule::integer(s.AppMargin, 30);
  if (onIfTrue(s.WinFullScreen)) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    return;
  }
  const int width = readrule::integer(s.WinWidth, 900) + 2 * FAppMargin;
  const int height = readrule::integer(s.WinHeight, 500) + 2 * FAppMargin;
  const int listHeight = debugMessagesMem && !debugMessagesMem->isHidden() ? 65 : 0;
  resize(width, height + listHeight);

  // The designed placement (centred on the screen) is what the saved values replace.
  const QScreen* primary = QGuiApplication::primaryScreen();
  auto centred = [&] {
    return primary ? primary->availableGeometry().center() - QPoint(size().width() / 2, size().height() / 2)
                   : pos();
  };
  const QPoint designed = centred();

  // The saved rectangle is the outer one; before the window manager has
  // framed the window its outer size is its client size, and the frame is
  // taken off once it is known (FitOuterSize).
  constexpr int kAbsent = -1;
  platform::PerUserSettings user = UserSettingsFor(s);
  const bool readSize = resizable && onIfTrue(s.SaveUserWinPos);
  const platform::FormRect saved = user.ReadFormPosition({designed.x(), designed.y(), kAbsent, kAbsent}, readSize);
  if (readSize && saved.Width > 0 && saved.Height > 0) {
    FWantedOuterSize = QSize(saved.Width, saved.Height);
    resize(FWantedOuterSize);
  }

  if (onIfTrue(s.CenterWin)) {
    FWantedOuterPos = centred();
    move(*FWantedOuterPos);
  } else if (text::iequals(s.SaveUserWinPos, "false")) {
    // The window manager places the window.
  } else {
    // A position saved on a screen that is gone opens where it was designed to.
    const QRect wanted(QPoint(saved.Left, saved.Top), size());
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect common = screen->availableGeometry().intersected(wanted);
      if (common.width() >= std::min(32, wanted.width()) && common.height() >= std::min(32, wanted.height()))
        onScreen = true;
    }
    FWantedOuterPos = onScreen ? wanted.topLeft() : centred();
    move(*FWantedOuterPos);
  }
  if (!FResizable) setFixedSize(size());
}

void TfrmMain::CreatePageMenus() {
  FMenuItems.clear();
  FTrayMenuItems.clear();
  FImageIndexMap.clear();
  FLoadedImages.clear();
  FJSTrayMenu = new QMenu(this);
  if (!text::iequals(Current().UseTrayIcon, "true")) TrayIcon1->setContextMenu(FJSTrayMenu);
}

void TfrmMain::ApplyMenuLanguage() {
  // Every caption of the built-in entries comes from the current table; a
  // key the table lacks gives an empty caption.
  const std::pair<QAction*, const char*> captions[] = {
      // The page's pop-up menu.
      {About1, "0001"}, {Help2, "0463"}, {Cut1, "0464"}, {Copy1, "0465"}, {Paste1, "0466"}, {Undo1, "0467"},
      {Repeat1, "0468"}, {mnuHome, "0469"}, {mnuBack, "0470"}, {mnuForward, "0471"}, {TakeScreenshot1, "0472"},
      {Print1, "0473"}, {MinimizetoTray1, "0474"}, {ExitApplication1, "0475"},
      // The built-in tray menu.
      {About2, "0001"}, {Help1, "0463"}, {ShowWindow1, "0477"}, {UsePopout1, "0478"},
      {PopoutPosition1->menuAction(), "0479"}, {Left1, "0480"}, {Top1, "0481"}, {Right1, "0482"},
      {Bottom1, "0483"}, {MinimizetoSystemTray2, "0484"}, {RunatWindowStartup1, "0485"},
      {StartMinimized2, "0486"}, {StartMaximized2, "0487"}, {DeveloperConsole1, "0488"}, {Exit2, "0475"}};
  for (const auto& [item, key] : captions) item->setText(LanguageText(QString::fromLatin1(key)));
  // The language entries only while they are offered.
  for (QAction* item : {Language1, LanguageMenuItem})
    if (item && item->isVisible()) item->setText(LanguageText(QStringLiteral("0807")));
}

void TfrmMain::MenuChangeLanguage() {
  if (ChangeLanguage(Current(), this)) ApplyMenuLanguage();
}

// ---------------------------------------------------------------------------
// Tray menu choices: they change the flags at once; the flags reach the
// per-user store on close, except the start-with-session entry, which is
// added or removed at once.

void TfrmMain::UsePopoutClick() {
  FChoices.UsePopOutFlag = !FChoices.UsePopOutFlag;
  UsePopout1->setChecked(FChoices.UsePopOutFlag);
  if (FChoices.UsePopOutFlag) {
    FMouseTimer->start();
    return;
  }
  FMouseTimer->stop();
  if (windowFlags() & Qt::WindowStaysOnTopHint) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) show();
  }
}

void TfrmMain::PopoutPositionClick() {
  const std::pair<QAction*, platform::TEdgePosition> edges[] = {{Left1, platform::TEdgePosition::epLeft},
                                                                 {Top1, platform::TEdgePosition::epTop},
                                                                 {Right1, platform::TEdgePosition::epRight},
                                                                 {Bottom1, platform::TEdgePosition::epBottom}};
  for (const auto& [item, edge] : edges)
    if (item->isChecked()) {
      FChoices.EdgePosition = edge;
      return;
    }
}

void TfrmMain::MinimizeToSystemTrayClick() {
  FChoices.MinToTrayFlag = !FChoices.MinToTrayFlag;
  MinimizetoSystemTray2->setChecked(FChoices.MinToTrayFlag);
}

void TfrmMain::RunAtStartupClick() {
  FChoices.AutoRunFlag = !FChoices.AutoRunFlag;
  RunatWindowStartup1->setChecked(FChoices.AutoRunFlag);
  platform::PerUserSettings user = UserSettingsFor(Current());
  if (FChoices.AutoRunFlag) user.AddToStartup();
  else user.RemoveFromStartup();
}

void TfrmMain::StartMinimizedClick() {
  // The two start states exclude each other.
  if (FChoices.StartMaxFlag && !FChoices.StartMinFlag) {
    FChoices.StartMaxFlag = false;
    StartMaximized2->setChecked(false);
  }
  FChoices.StartMinFlag = !FChoices.StartMinFlag;
  StartMinimized2->setChecked(FChoices.StartMinFlag);
}

void TfrmMain::StartMaximizedClick() {
  if (FChoices.StartMinFlag && !FChoices.StartMaxFlag) {
    FChoices.StartMinFlag = false;
    StartMinimized2->setChecked(false);
  }
  FChoices.StartMaxFlag = !FChoices.StartMaxFlag;
  StartMaximized2->setChecked(FChoices.StartMaxFlag);
}

void TfrmMain::MinimizeToTrayClick() {
  FChoices.MinToTrayFlag = true;
  MinimizetoSystemTray2->setChecked(true);
  showMinimized();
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
    if (FWantedOuterSize.isValid() || FWantedOuterPos) {
      // The frame arrives some time after the window is mapped; the window
      // stays transparent for its first second, so the fitting is unseen.
      // A window that starts maximized is fitted when it is first restored.
      for (int ms : {0, 100, 250, 500, 900}) QTimer::singleShot(ms, this, [this] { FitOuterSize(); });
      QTimer::singleShot(950, this, [this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        FWantedOuterSize = QSize();
        FWantedOuterPos.reset();
      });
    }
    FormShow();
  }
}

void TfrmMain::RememberOuterRect() {
  // Only what the window had on screen counts: the toolkit learns the
  // frame while the window is shown, and a window taken off the screen is
  // put back where it was before the window manager framed it.
  if (!isVisible()) return;
  FLastOuterRect = frameGeometry();
  const QRect inner = geometry();
  FFrameMargins = QMargins(inner.left() - FLastOuterRect.left(), inner.top() - FLastOuterRect.top(),
                           FLastOuterRect.right() - inner.right(), FLastOuterRect.bottom() - inner.bottom());
}

QRect TfrmMain::OuterRect() {
  if (isVisible()) return frameGeometry();
  // Hidden in the tray: where it was last seen; never shown: where it was put.
  return FLastOuterRect.isValid() ? FLastOuterRect : geometry();
}

void TfrmMain::FitOuterSize() {
  if (!FWantedOuterSize.isValid() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  RememberOuterRect();
  const QSize client = FWantedOuterSize.shrunkBy(FFrameMargins);
  if (client != size() && client.width() > 0 && client.height() > 0) resize(client);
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
    SetWebPanelMargins(FAppMargin);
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
  if (t < 50) SetWebPanelMargins(FAppMargin);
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
  if (DragPanel) {
    DragPanel->setGeometry(client);
    if (QWidget* box = DragPanel->findChild<QWidget*>(QStringLiteral("DragBox")))
      box->move((client.width() - box->width()) / 2, 50);
  }
  if (StatusBubble && StatusBubble->isVisible())
    StatusBubble->move(0, BrowserParent->height() - StatusBubble->height());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!(windowState() & Qt::WindowMinimized)) LastWindowState = windowState();
  RememberOuterRect();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RememberOuterRect();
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
  if (event->type() != QEvent::WindowStateChange || !FShown || !(FWantedOuterSize.isValid() || FWantedOuterPos))
    return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (!(change->oldState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  // Restored from the maximized start: the window manager gives back the
  // rectangle asked for before the frame was known, taken as the client's.
  QTimer::singleShot(100, this, [this] {
    FitOuterSize();
    if (FWantedOuterPos) move(*FWantedOuterPos);
    FWantedOuterSize = QSize();
    FWantedOuterPos.reset();
  });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ClientArea && event->type() == QEvent::Resize) LayoutClient();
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
  RememberOuterRect();
  // Without a tray a hidden window could never be brought back: it is
  // minimized instead, as a start minimized to the tray is.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    showMinimized();
    return false;
  }
  hide();
  TrayIcon1->show();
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
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
      const QRect outer = OuterRect();
      user.SaveFormPosition({outer.x(), outer.y(), outer.width(), outer.height()});
    }
  }
  // 4.
  if (FMouseTimer) FMouseTimer->stop();
  FMenuItems.clear();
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

void TfrmMain::BringTheWindowUp() {
  if (!isVisible()) {
    TrayIcon1->setVisible(false);
    show();
    setWindowState(LastWindowState & Qt::WindowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    raise();
    activateWindow();
  }
  // A window brought back is a normal window, even one set to stay on top.
  if (windowFlags() & Qt::WindowStaysOnTopHint) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
  }
}

void TfrmMain::DisplayAbout() {
  // The About window opens here once it exists.
  DebugOutput(QStringLiteral("About window requested"));
}

} // namespace brn::host
