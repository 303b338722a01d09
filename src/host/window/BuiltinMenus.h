#pragma once
// TBuiltinMenus: the host's two own menus, BrowsePopupMenu (the context
// menu of the browser area) and PresetTrayPopupMenu (the tray icon's), with
// their captions from the language table and the actions of their entries.
#include "platform/PerUserSettings.h"

#include <QObject>

class QAction;
class QMenu;

namespace brn::host {

class TfrmMain;

class TBuiltinMenus : public QObject {
  Q_OBJECT
public:
  explicit TBuiltinMenus(TfrmMain& window);

  void BuildPresetTrayPopupMenu();
  void BuildBrowsePopupMenu();
  // Entries shown or hidden by the settings (About, Language, Developer Console).
  void ApplySettingsVisibility();
  // Check marks and the start-with-session entry from the user's choices.
  void ShowUserChoices(const platform::PerUserChoices& choices);
  // Every caption of the built-in entries from the current language table.
  void ApplyMenuLanguage();

  // Tray menu choices: they change the flags at once; the flags reach the
  // per-user store on close, except the start-with-session entry, which is
  // added or removed at once.
  void UsePopoutClick();
  void PopoutPositionClick();
  void MinimizeToSystemTrayClick();
  void RunAtStartupClick();
  void StartMinimizedClick();
  void StartMaximizedClick();
  void MinimizeToTrayClick();
  void MenuChangeLanguage();
  // Help: the application's web site, as PopupAction says.
  void Help();
  // Asks for a PNG file name and writes a capture of the browser's visible area.
  void TakeScreenshot();
  // Prints the page.
  void Print();

  QMenu* BrowsePopupMenu = nullptr;
  QMenu* PresetTrayPopupMenu = nullptr;

  // Entries of the page's pop-up menu.
  QAction* About1 = nullptr;
  QAction* Language1 = nullptr;
  QAction* Help2 = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* Undo1 = nullptr;
  QAction* Repeat1 = nullptr;
  QAction* mnuHome = nullptr;
  QAction* mnuBack = nullptr;
  QAction* mnuForward = nullptr;
  QAction* TakeScreenshot1 = nullptr;
  QAction* Print1 = nullptr;
  QAction* MinimizetoTray1 = nullptr;
  QAction* ExitApplication1 = nullptr;
  // Entries of the built-in tray menu.
  QAction* ShowWindow1 = nullptr;
  QAction* UsePopout1 = nullptr;
  QMenu* PopoutPosition1 = nullptr;
  QAction* Left1 = nullptr;
  QAction* Top1 = nullptr;
  QAction* Right1 = nullptr;
  QAction* Bottom1 = nullptr;
  QAction* MinimizetoSystemTray2 = nullptr;
  QAction* RunatWindowStartup1 = nullptr;
  QAction* StartMinimized2 = nullptr;
  QAction* StartMaximized2 = nullptr;
  QAction* LanguageMenuItem = nullptr;
  QAction* DeveloperConsole1 = nullptr;
  QAction* About2 = nullptr;
  QAction* Help1 = nullptr;
  QAction* Exit2 = nullptr;

private:
  TfrmMain& W;
};

} // namespace brn::host
