// Program entry: settings, the single-instance rule and "/CLOSE", then the
// main window and the message loop.
#include "browser/AppScheme.h"
#include "common/HostLog.h"
#include "settings/ProjectManager.h"
#include "startup/StartUp.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>
#include <unistd.h>

namespace {

// The host's own arguments: without the program path and without the
// browser engine's switches that follow "--webEngineArgs".
QStringList HostArguments(const QStringList& all) {
  QStringList args = all.mid(1);
  const int engine = args.indexOf(QStringLiteral("--webEngineArgs"));
  if (engine >= 0) args = args.mid(0, engine);
  return args;
}

void ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Brennimar"), text, QMessageBox::Ok);
  box.exec();
}

} // namespace

int main(int argc, char* argv[]) {
  // The browser's sandbox cannot run as root; ordinary users keep it.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

  // 1. The identity of this executable file.
  brn::host::InstanceName();

  // The packaged-content scheme exists before the application object.
  brn::host::RegisterAppScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brennimar"));
  // The window may hide in the tray; the program ends when the main window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  const QStringList args = HostArguments(brn::host::TakeDebugSwitch(QApplication::arguments()));
  brn::host::InstallDebugSinks(nullptr);

  // 2. and 3. Settings.
  auto manager = std::make_unique<brn::TProjectManager>();
  if (!manager->LoadProjectFromResource("Settings")) {
    ShowMessage(QStringLiteral("Failed to Load Resource Settings!"));
    return 0;
  }
  // 4. One instance only ("True" exactly).
  if (manager->Current().OneInstance == "True" && !brn::host::CanRunThisInstance(args)) return 0;
  // 5.
  if (!args.isEmpty() && args.first() == QLatin1String("/CLOSE")) return 0;

  // 7. and 8. The main window takes the settings manager over.
  auto frmMain = std::make_unique<brn::host::TfrmMain>(std::move(manager), args);
  if (frmMain->TerminateRequested()) return 0;
  if (!frmMain->StartsHidden()) frmMain->show();

  // 9.
  QApplication::exec();
  frmMain.reset();
  return 0;
}
