#pragma once
// TfrmMain: the one main window of the host. It owns the settings manager,
// the in-memory file store, the browser and everything the page interface
// works on. What it loads at start-up and the program's folders are
// collaborators under startup/; the chrome around the page (placement,
// tray, popout, drag panel, built-in menus, keys, start animation, About
// box, a second start's activation) lives in small collaborators beside
// this file. Construction follows a fixed order (constructor, then
// FormCreate); the browser is created when the window is first shown.
#include "bridge/BackgroundJobs.h"
#include "bridge/Dispatcher.h"
#include "content/MemoryFileStore.h"
#include "platform/PerUserSettings.h"
#include "settings/ProjectManager.h"
#include "startup/InstanceName.h"
#include "startup/ProgramFolders.h"
#include "window/WindowRules.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QSystemTrayIcon;
class QTimer;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace brn::host {

class TShadowBox;
class TBrowserPage;
class TBrowserView;
class TWebViewChannel;
class TAppSchemeHandler;
class TFileUrlInterceptor;
class TInstanceServer;
class TDebugList;
class TStartupLoader;
class TWindowPlacement;
class TTrayControl;
class TPopoutMode;
class TBuiltinMenus;
class TWindowKeys;
class TDragPanel;
class TPageCrashGuard;
class TCloseGuard;
class TStartAnimation;
class TInstanceActivation;

// Turns the next close request into an exit instead of hiding to the tray.
extern bool CloseAllowed;

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  // `args` are the command-line arguments without the program path.
  TfrmMain(std::unique_ptr<TProjectManager> projectManager, QStringList args, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The set-up decided that the application ends (runtime missing, damaged
  // content), with this exit code.
  bool TerminateRequested() const { return FTerminateRequested; }
  int ExitCode() const { return FExitCode; }
  // A message from a second start of this executable; the answer goes back to it.
  qint32 InstanceMessageReceived(const InstanceMessage& message);
  // The window starts hidden (start minimized to the tray).
  bool StartsHidden() const { return FStartHidden; }

  TProjectItem& Current() { return FProjectManager->Current(); }
  MemoryFileStore& MemoryFiles() { return FMemoryFiles; }
  bridge::Dispatcher& Dispatcher() { return FDispatcher; }
  const QStringList& CommandLine() const { return FArgs; }
  QWebEngineView* Browser() const;
  QWebEnginePage* Page() const;
  QWebEngineProfile* Profile() const { return FProfile; }
  QMenu* BrowsePopup() const;
  QSystemTrayIcon* TrayIcon() const;
  // The start address of the main browser (the Home entry's target).
  const QString& StartUrl() const { return FStartUrl; }
  // The address of the document whose message is being handled (as the
  // document itself reads it: the browser's own record can lag it).
  const QString& MessageAddress() const { return FMessageAddress; }

  // Runs a reply or event script in the main frame of the main browser when
  // it shows the application's page (and, for a reply, the document that
  // asked); the result is ignored.
  void RunScript(const QString& script);
  // For work that replies later: the scope its reply runs in.
  bridge::BackgroundJobs::Scope ReplyScope();
  // Raises the page's chrome.webview "message" event with the text.
  void PostWebMessage(const QString& text);

  // Shows a window hidden in the tray, raises it, and leaves it a normal
  // (not topmost) window.
  void BringTheWindowUp();
  // The application's minimize: minimized, and hidden to the tray when the
  // tray icon and the user's "Minimize to System Tray" are on.
  void MinimizeApplication();
  // Opens the About window (modal; a fresh box each time).
  void DisplayAbout();
  // Opens the browser's developer tools when developer mode is on.
  void ShowDevTools();
  // Opens the tools on the element under the last context-menu position.
  void InspectElement();
  // Ends the program once the page has let it go (its beforeunload may have
  // the person asked first); then CloseAllowed is set and the window closed.
  void ExitApplication();
  // The person closed the window (its close button, the window manager's
  // close, Alt+F4 also on a page's dialog): to the tray or through the
  // page's say to the end, by MinToTrayOnClose.
  void CloseByPerson();

  // True for the origins whose main frame may use the native API.
  bool IsTrustedOrigin(const QUrl& url) const;
  // `script` wrapped so that it runs only in a document of the
  // application's origins (the check reads nothing a page can replace).
  QString ForOwnDocuments(const QString& script) const;
  QStringList TrustedOrigins() const;

  // For the window's collaborators (window/*.h).
  platform::PerUserChoices& Choices() { return FChoices; }
  QWidget* ClientAreaWidget() const { return ClientArea; }
  QWidget* WebPanelWidget() const { return WebPanel; }
  QWidget* BrowserParentWidget() const { return BrowserParent; }
  // The last state other than minimized.
  Qt::WindowStates LastState() const { return LastWindowState; }
  // The user's start-up choices (startup/StartupLoader.h): the window
  // starts hidden in the tray, or maximized.
  void SetStartsHidden() { FStartHidden = true; }
  void SetLastState(Qt::WindowStates state) { LastWindowState = state; }
  TWindowPlacement& Placement() { return *FPlacement; }
  TTrayControl& Tray() { return *FTray; }
  TPopoutMode& Popout() { return *FPopout; }
  TBuiltinMenus& Menus() { return *FMenus; }
  TDragPanel* DragPanelWidget() const { return DragPanel; }
  // Whether the pointer is over the window, as the popout mode follows it.
  bool MouseInForm() const { return FMouseInForm; }
  void SetMouseInForm(bool in) { FMouseInForm = in; }
  // Language text of the current table.
  QString LanguageText(const QString& key) const;

signals:
  // A new document starts loading in the main frame (a link, the page's own
  // reload, F5, a development run's reload): what the previous document
  // built in the window goes with it.
  void DocumentStarting();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // --- construction (MainWindow.cpp)
  void BuildDesign();
  void FormCreate();
  void ApplyWindowFrame();
  void CreateDragPanel();

  // --- showing (MainWindow.cpp)
  void FormShow();
  void LayoutClient();

  // --- closing (MainWindow.cpp)
  bool FormCloseQuery(bool fromCaption);
  void FormClose();

  // --- browser (browser/MainBrowser.cpp)
  bool CheckBrowserRuntime();
  void StartBrowserEngine();
  void CreateBrowserWhenReady();
  void Timer1Timer();
  void CreateBrowser();
  void InstallPageScripts();
  void AfterCreated();
  void NavigationStarting();
  void NavigationCompleted(bool ok);
  void DocumentTitleChanged(const QString& title);
  void ContextMenuRequested(QContextMenuEvent* event);
  void WebMessageReceived(const QString& origin, const QString& address, const QString& message);
  void EngineFailed(const QString& errorText);
  void ShowLinkInStatusBar(const QString& url);
  // Deletes the tools, the view, the page and the profile (destruction, and
  // closing when the browser data goes with them).
  void ReleaseBrowser();
  // The browser's data as the settings say on close: the whole data folder
  // (DelUserDataFolder), or the cache (ClearCache).
  void DropBrowserData();

  // --- the host's own page commands (bridge/HostCommands.cpp)
  void RegisterHostCommands();

  // Settings manager handed over by the entry; owned from construction on.
  std::unique_ptr<TProjectManager> FProjectManager;
  QStringList FArgs;
  MemoryFileStore FMemoryFiles;
  bridge::Dispatcher FDispatcher;

  // Design
  QWidget* ClientArea = nullptr; // the client area the browser panel lives in
  QWidget* WebPanel = nullptr;
  QWidget* BrowserParent = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QWidget* StartCover = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QLabel* StatusBubble = nullptr;
  TDebugList* debugMessagesMem = nullptr;

  // The window's collaborators: its start-up, the program's folders, and the
  // chrome around the page.
  std::unique_ptr<TStartupLoader> FStartup;
  std::unique_ptr<TProgramFolders> FFolders;
  std::unique_ptr<TWindowPlacement> FPlacement;
  TTrayControl* FTray = nullptr;
  TPopoutMode* FPopout = nullptr;
  TBuiltinMenus* FMenus = nullptr;
  TWindowKeys* FKeys = nullptr;
  TDragPanel* DragPanel = nullptr; // only for a frameless window
  TCloseGuard* FCloseGuard = nullptr;
  TStartAnimation* FStartAnimation = nullptr;
  std::unique_ptr<TInstanceActivation> FInstanceActivation;

  // The user's own choices (popout, tray, start-up), read at construction
  // and saved on close.
  platform::PerUserChoices FChoices;

  // State
  bool FTerminateRequested = false;
  int FExitCode = 0;
  bool FStartHidden = false;
  bool FMouseInForm = false;
  bool FShown = false;
  bool FResizable = true;
  bool FStatusBarEnabled = false;
  bool FUserAgentApplied = false;
  bool FFirstNavigationCompleted = false;
  bool FClosed = false;
  int FWebPanelMargin = 0;
  int FVFSRequestCount = 0;
  Qt::WindowStates LastWindowState = Qt::WindowNoState;
  QString FStartUrl;
  TShadowBox* FShadow1 = nullptr;

  // Browser
  QWebEngineProfile* FProfile = nullptr;
  TAppSchemeHandler* FSchemeHandler = nullptr;
  TFileUrlInterceptor* FInterceptor = nullptr;
  TBrowserPage* FPage = nullptr;
  TPageCrashGuard* FCrashGuard = nullptr;
  // Counts the main browser's documents; a reply belongs to the one that
  // asked (0 outside any message: events go to the current page).
  quint64 FDocumentSerial = 1;
  quint64 FReplyDocument = 0;
  mutable QStringList FTrustedOrigins;
  mutable QString FScriptGuard;
  // The address of the document whose message is being handled.
  QString FMessageAddress;
  TBrowserView* WVBrowser1 = nullptr;
  QWebChannel* FChannel = nullptr;
  TWebViewChannel* FChannelObject = nullptr;
  QPointer<QWebEngineView> FDevTools;
  bool FEngineInitialized = false;
  QString FEngineError;
  QElapsedTimer FEngineWait;
};

} // namespace brn::host
