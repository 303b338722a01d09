#pragma once
// The program's identity and folders: worked out while the main window is
// built (THostGlobals, for the whole program), made where they must exist,
// and removed on close when they are the program's own.
#include <QString>

#include "window/WindowRules.h"

namespace brn::host {

class TfrmMain;

// Program-wide values computed while the main window is built.
struct THostGlobals {
  QString ExePath;
  QString AppFolder, TempFolder, AppTempFolder, AppDataFolder, BrowserDataFolder, UserSettingsKey;
  QString AppId;
  QString ContentPassword;
};
THostGlobals& Globals();

// Removes a folder with its contents; every error is ignored.
void RemoveFolder(const QString& path);

class TProgramFolders {
public:
  explicit TProgramFolders(TfrmMain& window) : W(window) {}

  // The executable, the application's identity and content password, and
  // the folders other than the per-user ones.
  void SetUpIdentity();
  // The temporary folder: a private folder of this user (platform/AppTempFolder.h),
  // made; none when no private place could be had.
  void MakeTemporaryFolder();
  // The per-user data and browser data folders; the data folder is made.
  void SetUpUserDataFolder();

  // On close: the temporary folder (never through a link), and (once the
  // browser is gone) the browser's data, which is named after the
  // application's identity and so goes only when that is one plain folder name.
  void RemoveTemporaryFolder();
  void RemoveBrowserData();

private:
  TfrmMain& W;
  AppFolders FFolders;
};

} // namespace brn::host
