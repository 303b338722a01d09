// Program entry: settings, the browser engine's switches, the single-instance
// rule and "/CLOSE", then the main window and the message loop.
#include "browser/AppScheme.h"
#include "common/HostLog.h"
#include "common/MessageBox.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "dev/DevelopmentMode.h"
#include "platform/ProcessMemory.h"
#include "settings/ProjectManager.h"
#include "startup/DisplayPlatform.h"
#include "startup/EngineArguments.h"
#include "startup/FreedMemory.h"
#include "startup/LibraryCheck.h"
#include "startup/RunningEngine.h"
#include "startup/StartUp.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The host's own arguments: without the program path and without the
// browser engine's switches that follow "--webEngineArgs".
QStringList HostArguments(const QStringList& all) {
  QStringList args = all.mid(1);
  const int engine = args.indexOf(QLatin1String(brn::host::kEngineArgsMarker));
  if (engine >= 0) args = args.mid(0, engine);
  return args;
}

// argc/argv for the application object. The engine reads its switches from
// the application's arguments, so they are added here before it exists.
struct ProgramArguments {
  explicit ProgramArguments(const QStringList& args) {
    for (const QString& a : args) storage.push_back(a.toLocal8Bit().toStdString());
    for (std::string& s : storage) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    argc = int(storage.size());
  }
  std::vector<std::string> storage;
  std::vector<char*> pointers;
  int argc = 0;
};

using brn::host::qs;
using brn::host::ShowMessage;

#ifndef BRENNIMAR_VERSION
#define BRENNIMAR_VERSION "0.0.0"
#endif

// "--version" as the only argument: the program, this host and its engine,
// printed before anything of the engine or the window starts.
void PrintVersion(const brn::TProjectManager& manager, bool settingsLoaded) {
  if (settingsLoaded) {
    const brn::TProjectItem& s = manager.Current();
    std::printf("%s %s\n", s.AppTitle.c_str(), s.Version.c_str());
  }
  std::printf("brennimar-host %s\n", BRENNIMAR_VERSION);
  std::printf("engine: %s\n", brn::platform::engineText(brn::host::RunningEngine()).c_str());
}

} // namespace

int main(int argc, char* argv[]) {
  // Not readable by other processes of the user from the start: the settings
  // read below are decrypted. Developer mode opens it up again once known.
  const std::string notPrivate = brn::platform::SetProcessDumpable(false);
  // The browser's sandbox cannot run as root; ordinary users keep it.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  brn::host::ChooseDisplayPlatform();

  // A development run (brennimar-pack --run) brings the project's settings
  // and files from outside; a packed program ignores such a request.
  QString developmentError;
  const brn::dev::DevelopmentRun* development = brn::host::TakeDevelopmentRun(developmentError);

  // 1. The identity of this executable file (of the project file in a
  // development run: one instance per project, whatever host runs it).
  if (development) brn::host::SetInstanceIdentity(QString::fromStdString(development->projectFile));
  brn::host::InstanceName();

  // The packaged-content scheme exists before the application object.
  brn::host::RegisterAppScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  QStringList given;
  for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  given = brn::host::TakeDebugSwitch(given);
  const QStringList args = HostArguments(given);
  brn::host::InstallDebugSinks(nullptr);

  // 2. and 3. Settings, before the application object: they decide the
  // engine's switches.
  auto manager = std::make_unique<brn::TProjectManager>();
  const bool settingsLoaded = development ? manager->LoadProjectFromText(development->settingsJson, "Settings")
                                          : developmentError.isEmpty() && manager->LoadProjectFromResource("Settings");
  if (args == QStringList{QStringLiteral("--version")}) {
    PrintVersion(*manager, settingsLoaded);
    return 0;
  }
  QStringList switches;
  if (settingsLoaded) {
    const brn::TProjectItem& s = manager->Current();
    switches = brn::host::EngineSwitchesFor(qs(s.AutoPlay), qs(s.DisableWebSecurity), qs(s.BrowserArgs),
                                            qs(s.BrowserColorScheme));
    given = brn::host::WithoutOutsideEngineSwitches(given, brn::text::iequals(s.Developer, "true"));
    // The decrypted content is about to be read into this process: no other
    // process of the user may read its memory, and a crash leaves no core
    // file, unless the project is being developed (then a debugger may attach).
    const std::string failed = brn::platform::KeepsMemoryPrivate(s.Developer)
                                   ? notPrivate + brn::platform::MakeProcessMemoryPrivate()
                                   : brn::platform::SetProcessDumpable(true);
    if (!failed.empty()) brn::host::DebugOutput(QStringLiteral("Process memory: ") + qs(failed));
  }
  ProgramArguments programArgs(brn::host::WithEngineSwitches(given, switches));

  QApplication app(programArgs.argc, programArgs.pointers.data());
  brn::host::ReleaseFreedMemoryWhenIdle();
  QApplication::setApplicationName(QStringLiteral("Brennimar"));
  // The window may hide in the tray; the program ends when the main window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  if (!brn::host::OpenedLibrariesPresent()) return 1;

  if (!settingsLoaded) {
    const QString why = developmentError.isEmpty() ? qs(manager->LastLoadError()) : developmentError;
    brn::host::DebugOutput(QStringLiteral("Failed to Load Resource Settings: ") + why);
    if (development || !developmentError.isEmpty())
      brn::host::DevelopmentNote(QStringLiteral("The settings cannot be read: ") + why);
    else if (!brn::host::CarriesPackedApplication())
      brn::host::DevelopmentNote(QStringLiteral("This is the bare host, without an application: run a project with "
                                                "\"brennimar-pack --run PROJECT.web\", or pack it."));
    ShowMessage(nullptr, QStringLiteral("Failed to Load Resource Settings!") + QStringLiteral("\n\n") +
                brn::host::ExecutablePath() + QStringLiteral("\n") + why);
    return 1;
  }
  const bool oneInstance = manager->Current().OneInstance == "True";
  // 4. One instance only ("True" exactly).
  if (oneInstance && !brn::host::CanRunThisInstance(args)) return 0;
  // 5.
  if (!args.isEmpty() && args.first() == QLatin1String("/CLOSE")) return 0;

  // The instance listener answers from now on: a second start while this one
  // is still loading waits for the answer instead of starting beside it.
  brn::host::TfrmMain* window = nullptr;
  brn::host::TInstanceServer instanceServer([&window](const brn::host::InstanceMessage& m) -> qint32 {
    return window ? window->InstanceMessageReceived(m) : 0;
  });
  if (!instanceServer.listen(brn::host::InstanceSocketPath()) && oneInstance &&
      !brn::host::CanRunThisInstance(args))
    return 0; // another instance started at the same moment and won the name

  // 7. and 8. The main window takes the settings manager over.
  auto frmMain = std::make_unique<brn::host::TfrmMain>(std::move(manager), args);
  if (frmMain->TerminateRequested()) return frmMain->ExitCode();
  window = frmMain.get();
  // The packaged content is still being read while the window and the
  // browser start; damage found on the way ends the program as damage found
  // at once does: the message, and exit code 1.
  frmMain->MemoryFiles().whenFilled([target = frmMain.get()](const std::string& failure) {
    if (failure.empty()) {
      brn::host::ReleaseFreedMemory(); // what reading the archive dropped
      return;
    }
    QMetaObject::invokeMethod(
        target,
        [target, why = QString::fromStdString(failure)] {
          brn::host::DebugOutput(QStringLiteral("Loading the packaged content failed: ") + why);
          target->hide();
          ShowMessage(nullptr, QStringLiteral("This program is damaged and cannot start.\n\n") +
                                   brn::host::ExecutablePath() + QStringLiteral("\n") + why);
          QCoreApplication::exit(1);
        },
        Qt::QueuedConnection);
  });
  if (!frmMain->StartsHidden()) frmMain->show();

  // 9.
  const int exitCode = QApplication::exec();
  window = nullptr;
  frmMain.reset();
  return exitCode;
}
