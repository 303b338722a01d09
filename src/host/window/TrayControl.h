#pragma once
// TTrayControl: the notification-area icon of the main window, hiding the
// window to the tray and bringing it back (BringTheWindowUp): by a double
// click on an XEmbed tray, by an activation on a StatusNotifierItem tray.
#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace brn::host {

class TfrmMain;

// True when the tray is a StatusNotifierItem host (a watcher is registered
// on the session bus, as on KDE Plasma, or GNOME with its extension), false
// for an XEmbed tray. The answer is taken once, with the first tray icon.
bool TrayIsStatusNotifier();

class TTrayControl : public QObject {
  Q_OBJECT
public:
  explicit TTrayControl(TfrmMain& window);

  QSystemTrayIcon* Icon() const { return TrayIcon1; }
  // Tool tip, icon and visibility from the settings (UseTrayIcon).
  void SetUp();

  // Shows a hidden window (at the popout edge in popout mode) and raises it,
  // restores a minimized one; in every case the window ends up a normal,
  // not topmost, window.
  void BringTheWindowUp();
  // The application's minimize handling (after a minimize, and from the
  // popout mode): with the tray icon and the user's "Minimize to System
  // Tray" on, the window goes minimized to the tray; otherwise nothing
  // happens (a minimized window stays minimized normally).
  void MinimizeHandler();
  // A refused close: the window hides in the tray (minimized where no tray
  // can bring it back).
  void HideToTray();

private:
  TfrmMain& W;
  QSystemTrayIcon* TrayIcon1 = nullptr;
};

} // namespace brn::host
