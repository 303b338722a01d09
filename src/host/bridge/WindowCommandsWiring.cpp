// Wires the window, application and browser commands into the main window's
// dispatcher, with the window and browser they act on.
#include "bridge/ServiceRegistry.h"
#include "bridge/commands/BrowserCommands.h"
#include "bridge/commands/WindowCommands.h"
#include "browser/BrowserControlQt.h"
#include "platform/WindowWords.h"
#include "window/MainWindow.h"
#include "window/WindowControlQt.h"

#include <QObject>

namespace brn::host {

namespace {

// Owned by the main window, so they live as long as the dispatcher that
// holds the handlers.
class TWindowCommandServices : public QObject {
public:
  explicit TWindowCommandServices(TfrmMain& w) : QObject(&w), Window(w), Browser(w) {}
  TWindowControl Window;
  TBrowserControl Browser;
  // The full-screen record, reset when the window is built.
  platform::TWindowStateRecord F11WindowRecord;
};

ServiceRegistrar windowCommands([](TfrmMain& w) {
  bridge::CommandEnv env;
  TfrmMain* window = &w;
  env.runScript = [window](const std::string& script) { window->RunScript(QString::fromStdString(script)); };
  auto* services = new TWindowCommandServices(w);
  bridge::registerWindowCommands(w.Dispatcher(), env, services->Window, services->F11WindowRecord);
  bridge::registerBrowserCommands(w.Dispatcher(), env, services->Browser);
});

} // namespace

} // namespace brn::host
