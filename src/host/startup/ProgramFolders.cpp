#include "startup/ProgramFolders.h"

#include "window/MainWindow.h"

#include "common/QtText.h"
#include "dev/DevelopmentMode.h"
#include "startup/StartUp.h"

#include "common/HostLog.h"
#include "platform/AppTempFolder.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace brn::host {

THostGlobals& Globals() {
  static THostGlobals globals;
  return globals;
}

void RemoveFolder(const QString& path) {
  if (path.isEmpty()) return;
  QDir dir(path);
  if (dir.exists()) dir.removeRecursively();
}

void TProgramFolders::SetUpIdentity() {
  const TProjectItem& s = W.Current();
  THostGlobals& g = Globals();
  g.ExePath = ExecutablePath();
  g.AppId = qs(s.GUID);
  g.ContentPassword = qs(contentPasswordFor(s.ContentHash, s.GUID));
  W.MemoryFiles().setContentPassword(g.ContentPassword.toStdString());
  FFolders =
      AppFoldersFor(g.ExePath, QDir::tempPath(), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath(), g.AppId);
  g.AppFolder = FFolders.AppFolder;
  // A development run has the project's folder where a packed program has its own.
  if (const dev::DevelopmentRun* run = CurrentDevelopmentRun()) {
    g.AppFolder = qs(run->folder);
    if (!g.AppFolder.endsWith(QLatin1Char('/'))) g.AppFolder += QLatin1Char('/');
  }
  g.TempFolder = FFolders.TempFolder;
}

void TProgramFolders::MakeTemporaryFolder() {
  THostGlobals& g = Globals();
  const auto choice = platform::ChooseAppTempFolder(qgetenv("XDG_RUNTIME_DIR").toStdString(),
                                                    QFile::encodeName(QDir::tempPath()).toStdString(), geteuid(),
                                                    QFile::encodeName(g.AppId).toStdString());
  if (!choice.note.empty())
    DebugOutput(QStringLiteral("Temporary folder: ") + QFile::decodeName(QByteArray::fromStdString(choice.note)));
  g.AppTempFolder.clear();
  if (choice.folder.empty()) return;
  g.AppTempFolder = QFile::decodeName(QByteArray::fromStdString(choice.folder)) + QLatin1Char('/');
}

void TProgramFolders::SetUpUserDataFolder() {
  THostGlobals& g = Globals();
  g.AppDataFolder = FFolders.AppDataFolder;
  g.BrowserDataFolder = FFolders.BrowserDataFolder;
  g.UserSettingsKey = FFolders.UserSettingsKey;
  QDir().mkpath(g.AppDataFolder);
}

void TProgramFolders::RemoveTemporaryFolder() {
  const THostGlobals& g = Globals();
  // Chosen as a private folder of ours at start; links are still never followed.
  if (!g.AppTempFolder.isEmpty())
    platform::RemoveFolderWithoutFollowingLinks(QFile::encodeName(g.AppTempFolder).toStdString(), geteuid());
}

void TProgramFolders::RemoveBrowserData() {
  const THostGlobals& g = Globals();
  if (IsPlainFolderName(g.AppId)) RemoveFolder(g.BrowserDataFolder);
}

} // namespace brn::host
