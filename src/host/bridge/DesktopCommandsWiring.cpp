// Wires the shell, system, clipboard, download and dialog commands into the
// main window's dispatcher, with the desktop services they work through.
#include "bridge/BackgroundJobs.h"
#include "bridge/ServiceRegistry.h"
#include "bridge/commands/ClipboardCommands.h"
#include "bridge/commands/DialogCommands.h"
#include "bridge/commands/DownloadCommands.h"
#include "bridge/commands/ShellCommands.h"
#include "bridge/commands/SystemCommands.h"
#include "platform/CurlHttpClient.h"
#include "platform/SystemInfo.h"
#include "services/ClipboardServiceQt.h"
#include "services/DesktopShellQt.h"
#include "services/DialogServiceQt.h"
#include "services/NotificationServiceQt.h"
#include "startup/RunningEngine.h"
#include "window/MainWindow.h"

#include <QObject>

namespace brn::host {

namespace {

// The services behind the commands, owned by the main window so they live
// as long as the dispatcher that holds the handlers.
class TDesktopServices : public QObject {
public:
  explicit TDesktopServices(TfrmMain& w)
      : QObject(&w), Dialogs(&w),
        // Results come back as queued calls on this object, so they run on
        // the GUI thread; those still queued when it goes are dropped with it.
        Jobs([this](std::function<void()> task) {
          QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
        }, bridge::BackgroundJobs::kDefaultWorkers, [&w] { return w.ReplyScope(); }) {}
  TClipboardService Clipboard;
  TDialogService Dialogs;
  TDesktopShell Desktop;
  platform::CurlHttpClient Http;
  // Last, so it is the first to go: its running commands are stopped and
  // waited for while the rest is still there.
  bridge::BackgroundJobs Jobs;
};

ServiceRegistrar desktopCommands([](TfrmMain& w) {
  bridge::CommandEnv env;
  TfrmMain* window = &w;
  env.runScript = [window](const std::string& script) { window->RunScript(QString::fromStdString(script)); };
  env.appFolder = Globals().AppFolder.toStdString();
  env.store = &w.MemoryFiles();

  auto* services = new TDesktopServices(w);
  auto* notifications = new TNotificationService(w);
  env.jobs = &services->Jobs;
  bridge::Dispatcher& d = w.Dispatcher();
  bridge::registerShellCommands(d, env, services->Desktop);
  bridge::registerSystemCommands(d, env, *notifications, w.Current().AppTitle, [] {
    platform::SystemInfoSources sources;
    sources.engine = RunningEngine();
    return platform::GetSystemInfoJSON(sources);
  });
  bridge::registerClipboardCommands(d, env, services->Clipboard);
  bridge::registerDownloadCommands(d, env, services->Http, services->Dialogs);
  bridge::registerDialogCommands(d, env, services->Dialogs);
});

} // namespace

} // namespace brn::host
