// Wires the page-built menus (menu bar, tray menu) and the style commands
// into the main window's dispatcher.
#include "bridge/ServiceRegistry.h"
#include "bridge/commands/MenuCommands.h"
#include "bridge/commands/StyleCommands.h"
#include "common/Text.h"
#include "menus/PageMenus.h"
#include "styles/StyleSheets.h"
#include "window/MainWindow.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWebEngineView>

namespace brn::host {

namespace {

// The objects behind the commands, owned by the main window so they live as
// long as the dispatcher that holds the handlers.
class TPageMenuServices : public QObject {
public:
  explicit TPageMenuServices(TfrmMain& w)
      : QObject(&w), Pictures(&w.MemoryFiles(), Globals().AppFolder), TrayMenu(new QMenu(&w)),
        Bar(w.menuBar(), &Pictures, [&w](int id) { w.RunScript(Click("onAppMenuItemClick", id)); }),
        Tray(TrayMenu, &Pictures, [&w](int id) { w.RunScript(Click("onTrayMenuItemClick", id)); }),
        Styles(Globals().ExePath, [&w]() -> QString {
          // The style switch is asked for by the page: it starts again where
          // that page is.
          if (!w.MessageAddress().isEmpty()) return w.MessageAddress();
          QWebEngineView* view = w.Browser();
          return view ? view->url().toString() : QString();
        }) {
    TrayMenu->setToolTipsVisible(true);
    // The bar stays out of sight until the page gives it entries.
    QMenuBar* bar = w.menuBar();
    Bar.OnChanged = [bar = QPointer<QMenuBar>(bar), this] {
      if (bar) bar->setVisible(Bar.hasEntries());
    };
  }

  static QString Click(const char* handler, int id) {
    return QString::fromStdString(bridge::menuClickScript(handler, id));
  }

  TMenuPictures Pictures;
  QPointer<QMenu> TrayMenu;
  TPageMenu Bar;
  class TTrayTarget : public TPageMenu {
  public:
    using TPageMenu::TPageMenu;
    std::function<void()> OnCreated;
    void created() override {
      if (OnCreated) OnCreated();
    }
  } Tray;
  TStyleService Styles;
};

ServiceRegistrar menus([](TfrmMain& w) {
  bridge::CommandEnv env;
  TfrmMain* window = &w;
  env.runScript = [window](const std::string& script) { window->RunScript(QString::fromStdString(script)); };
  env.appFolder = Globals().AppFolder.toStdString();
  env.store = &w.MemoryFiles();

  auto* services = new TPageMenuServices(w);
  QPointer<QSystemTrayIcon> tray = w.TrayIcon();
  // With the built-in tray menu chosen in the settings, the page's tray menu
  // is built but the icon keeps the built-in one; otherwise the icon has the
  // page's menu from the start (empty until the page fills it).
  const bool builtInTrayMenu = text::iequals(w.Current().UseTrayIcon, "true");
  if (tray && !builtInTrayMenu) tray->setContextMenu(services->TrayMenu);
  services->Tray.OnCreated = [tray, services, builtInTrayMenu] {
    if (tray && services->TrayMenu && !builtInTrayMenu) tray->setContextMenu(services->TrayMenu);
  };
  // A new document finds no menus of the previous one, as at the start.
  QObject::connect(&w, &TfrmMain::DocumentStarting, services, [services] {
    services->Bar.clear();
    services->Tray.clear();
  });
  bridge::registerMenuCommands(w.Dispatcher(), env, services->Bar, services->Tray, [tray] {
    if (tray) tray->show();
  });
  bridge::registerStyleCommands(w.Dispatcher(), env, services->Styles);
});

} // namespace

} // namespace brn::host
