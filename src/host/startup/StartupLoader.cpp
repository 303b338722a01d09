#include "startup/StartupLoader.h"

#include "window/MainWindow.h"

#include "common/HostLog.h"
#include "common/MessageBox.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "dev/DevelopmentMode.h"
#include "services/LanguageDialog.h"
#include "services/UserHive.h"
#include "styles/StyleSheets.h"
#include "window/BuiltinMenus.h"
#include "window/PopoutMode.h"
#include "window/TrayControl.h"

#include <QSystemTrayIcon>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <exception>

namespace brn::host {

void TStartupLoader::LoadLanguageTables() {
  // The window is not up yet, so the dialog and the message stand alone.
  const TProjectItem& s = W.Current();
  const bool loaded =
      LoadStartupLanguageTables(s, nullptr, [&] { ApplyBuiltInStyleSheet(qs(s.Style).toUpper()); });
  if (!loaded) {
    ShowMessage(nullptr, QStringLiteral("Failed to Load Resource Language!"));
    return;
  }
  DebugOutput(QStringLiteral("Language table loaded: 0001=") + LanguageText(QStringLiteral("0001")));
}

bool TStartupLoader::LoadPackagedContent() {
  MemoryFileStore& files = W.MemoryFiles();
  if (CurrentDevelopmentRun()) {
    // The project's files as they are on disk; the page reloads when one changes.
    const QString failure = ServeDevelopmentFiles(files, &W, [window = &W] {
      if (QWebEngineView* view = window->Browser()) view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    });
    if (failure.isEmpty()) return true;
    ShowMessage(nullptr, QStringLiteral("The development run cannot start.\n\n") + failure);
    return false;
  }
  const std::string exe = Globals().ExePath.toStdString();
  // A damaged program says so and ends, instead of opening on a page that
  // cannot be found.
  QString failure;
  try {
    std::string reason;
    // The archive is read in the background once the first page is up (or
    // after two seconds); the page's own requests are read as they come.
    files.deferFilling(std::chrono::milliseconds(2000));
    if (!files.LoadZipFromExe(exe, [&reason](const std::string& message) { reason = message; }))
      failure = reason.empty() ? QStringLiteral("The packaged content was not found.") : qs(reason);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty()) {
    try {
      files.LoadExternalEncryptedFiles(Globals().AppFolder.toStdString());
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
  }
  if (failure.isEmpty()) return true;
  DebugOutput(QStringLiteral("Loading the packaged content failed: ") + failure);
  ShowMessage(nullptr, QStringLiteral("This program is damaged and cannot start.\n\n") + Globals().ExePath +
                           QStringLiteral("\n") + failure);
  return false;
}

void TStartupLoader::ApplyPerUserSettings() {
  const TProjectItem& s = W.Current();
  const bool trayIcon = text::iequals(s.UseTrayIcon, "true");
  platform::PerUserSettings user = UserSettingsFor(s);
  // Reading also adds or removes the start-with-session entry as
  // StartupBehavior says.
  platform::PerUserChoices& choices = W.Choices();
  choices = user.LoadChoices(s.StartupBehavior, trayIcon);
  W.Menus().ShowUserChoices(choices);
  if (choices.UsePopOutFlag) W.Popout().SetEnabled(true);

  if (choices.StartMinFlag) {
    // Hidden in the tray: never shown, so no taskbar button either. A
    // desktop without a tray could never bring such a window back, so
    // there it starts minimized instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      W.SetStartsHidden();
      W.Tray().Icon()->show();
    } else {
      W.setWindowState(W.windowState() | Qt::WindowMinimized);
    }
  }
  if (choices.StartMaxFlag) {
    W.setWindowState((W.windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
    W.SetLastState(Qt::WindowMaximized);
  }
}

} // namespace brn::host
