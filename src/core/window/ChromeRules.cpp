/*
 * Decisions over the values passed in, with no state kept between calls; the caller carries out
 * what is returned. The two toggles differ in changing the caller's flags in place.
 * RouteAcceleratorKey settles F1, Alt+W and an exiting Esc before it consults IsDeveloperKey.
 */
#include "window/ChromeRules.h"

#include "settings/ProjectItem.h"

namespace brn::chrome {

HelpAction HelpActionFor(std::string_view website, std::string_view popupAction) {
  if (website.empty()) return HelpAction::Nothing;
  switch (readrule::integer(popupAction, 4)) {
  case 1: return HelpAction::Nothing;
  case 2: return HelpAction::ShowInMainWindow;
  case 3: return HelpAction::NewBrowserWindow;
  default: return HelpAction::DefaultBrowser;
  }
}

void ToggleStartMinimized(platform::PerUserChoices& c) {
  // With both flags on, the other one stays: max and min both true become max true, min false.
  if (c.StartMaxFlag && !c.StartMinFlag) c.StartMaxFlag = false;
  c.StartMinFlag = !c.StartMinFlag;
}

void ToggleStartMaximized(platform::PerUserChoices& c) {
  if (c.StartMinFlag && !c.StartMaxFlag) c.StartMinFlag = false;
  c.StartMaxFlag = !c.StartMaxFlag;
}

bool IsDeveloperKey(const KeyPress& p) {
  const bool ctrlShift = p.ctrl && p.shift;
  switch (p.key) {
  case Key::F12: return true;
  case Key::C:
  case Key::J:
  case Key::I:
  case Key::Delete:
  case Key::P:
  case Key::E:
  case Key::O:
  case Key::N: return ctrlShift;
  case Key::U: return p.ctrl && !p.shift;
  case Key::Escape: return p.shift && !p.ctrl;
  case Key::F4: return p.alt;
  default: return false;
  }
}

KeyRoute RouteAcceleratorKey(const KeyPress& p, const KeySettings& s) {
  KeyRoute route;
  if (p.key == Key::F1) {
    route.action = KeyAction::Help;
    route.handled = true;
    return route;
  }
  if (p.key == Key::W && p.alt && !p.ctrl) {
    // Without useUrlInput the key is still swallowed, with action None.
    if (s.useUrlInput) route.action = KeyAction::AskForAddress;
    route.handled = true;
    return route;
  }
  if (s.hasDragPanel) route.dragPanel = p.ctrl && p.alt ? DragPanelChange::ShowAndFocus : DragPanelChange::Hide;
  if (p.key == Key::Escape && s.escExit) {
    route.action = KeyAction::Exit;
    return route;
  }
  // Shift+Esc gets here only with escExit off; otherwise the exit above has already won.
  if (IsDeveloperKey(p)) route.handled = !s.developer;
  return route;
}

} // namespace brn::chrome
