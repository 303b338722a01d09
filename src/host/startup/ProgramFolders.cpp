#include "startup/ProgramFolders.h"

#include "window/MainWindow.h"

#include "common/QtText.h"
#include "dev/DevelopmentMode.h"
#include "startup/StartUp.h"

#include <QDir>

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
  g.AppTempFolder = FFolders.AppTempFolder;
}

void TProgramFolders::MakeTemporaryFolder() { QDir().mkpath(Globals().AppTempFolder); }

void TProgramFolders::SetUpUserDataFolder() {
  THostGlobals& g = Globals();
  g.AppDataFolder = FFolders.AppDataFolder;
  g.BrowserDataFolder = FFolders.BrowserDataFolder;
  g.UserSettingsKey = FFolders.UserSettingsKey;
  QDir().mkpath(g.AppDataFolder);
}

void TProgramFolders::RemoveTemporaryFolder() {
  const THostGlobals& g = Globals();
  if (IsPlainFolderName(g.AppId)) RemoveFolder(g.AppTempFolder);
}

void TProgramFolders::RemoveBrowserData() {
  const THostGlobals& g = Globals();
  if (IsPlainFolderName(g.AppId)) RemoveFolder(g.BrowserDataFolder);
}

} // namespace brn::host
