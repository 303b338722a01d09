// The page messages that the main window answers itself (the About box,
// closing the application, the close query, opening addresses), then the
// page service modules.
#include "window/MainWindow.h"

#include "bridge/BuiltinMessages.h"
#include "bridge/ServiceRegistry.h"
#include "bridge/UrlOpen.h"

#include <QTimer>

namespace brn::host {

void TfrmMain::RegisterHostCommands() {
  bridge::BuiltinActions actions;
  actions.displayAbout = [this] { DisplayAbout(); };
  actions.closeApplication = [this] {
    // Closing tears the browser down: leave the message handling first.
    CloseAllowed = true;
    QTimer::singleShot(0, this, [this] {
      CloseAllowed = true;
      close();
    });
  };
  actions.runScript = [this](const std::string& script) { RunScript(QString::fromStdString(script)); };
  actions.openUrlInDefaultBrowser = [](const std::string& url) {
    OpenUrlInDefaultBrowser(QString::fromStdString(url));
  };
  actions.openUrlInNewBrowserWindow = [](const std::string& url) {
    OpenUrlInNewBrowserWindow(QString::fromStdString(url));
  };
  bridge::RegisterBuiltinMessages(FDispatcher, std::move(actions));
  WireAllPageServices(*this);
}

} // namespace brn::host
