#pragma once
// Decisions of the window's built-in menus and keys that need no display:
// what Help does by PopupAction, and how an accelerator key of the main
// browser is routed (help, address input, drag panel, Esc to exit, the
// developer keys).
#include "platform/PerUserSettings.h"

#include <string_view>

namespace brn::chrome {

// What Help does with the application's web site.
enum class HelpAction {
  Nothing,          // no web site, or PopupAction 1
  ShowInMainWindow, // PopupAction 2: raise the window and navigate the main browser
  NewBrowserWindow, // PopupAction 3
  DefaultBrowser    // any other value (4 when empty or not a number)
};
HelpAction HelpActionFor(std::string_view website, std::string_view popupAction);

// "Start Minimized" and "Start Maximized" of the tray menu: each toggles its
// own flag, and first turns the other off when only the other is on.
void ToggleStartMinimized(platform::PerUserChoices& choices);
void ToggleStartMaximized(platform::PerUserChoices& choices);

// The keys the routing knows; every other key is Other.
enum class Key { F1, W, Escape, F12, C, J, I, U, Delete, P, E, O, F4, N, Other };

struct KeyPress {
  Key key = Key::Other;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

struct KeySettings {
  bool useUrlInput = false; // UseUrlInput "true"
  bool escExit = false;     // EscExit "True"
  bool developer = false;   // Developer "True"
  bool hasDragPanel = false;
};

enum class KeyAction { None, Help, AskForAddress, Exit };
enum class DragPanelChange { None, ShowAndFocus, Hide };

struct KeyRoute {
  KeyAction action = KeyAction::None;
  DragPanelChange dragPanel = DragPanelChange::None;
  // The key stops here: the page and the browser never see it.
  bool handled = false;
};

// The accelerator keys of the main browser, tested in order: F1; Alt+W;
// the drag panel (shown while Ctrl and Alt are held, hidden otherwise);
// Esc with EscExit (left to the browser, the program ends); the developer
// keys, swallowed unless developer mode is on; anything else goes on.
KeyRoute RouteAcceleratorKey(const KeyPress& press, const KeySettings& settings);

// True for the keys only the developer tools use (F12, Ctrl+Shift+C/J/I,
// Ctrl+U, Shift+Esc, Ctrl+Shift+Delete/P/E/O, Alt+F4, Ctrl+Shift+N).
bool IsDeveloperKey(const KeyPress& press);

} // namespace brn::chrome
