#pragma once
// The page-built menus (window.web.appMenu, window.web.trayMenu): the menu
// bar and the tray icon's menu, built from the page's JSON item lists (see
// menus/MenuModel.h). A whole list is read and checked before any item is
// built or changed, so a bad list leaves the menu as it was.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "menus/MenuModel.h"

#include <functional>
#include <string>
#include <vector>

namespace brn::bridge {

// One menu as the commands see it; the host builds the real entries.
class MenuTarget {
public:
  virtual ~MenuTarget() = default;
  // True when the menu shows at least one entry (separators count).
  virtual bool hasEntries() const = 0;
  // True when an item with this identifier was built (separators have none).
  virtual bool hasItem(int id) const = 0;
  // Removes every entry and forgets every identifier.
  virtual void clear() = 0;
  // Appends the items, with their sub-items, at the top level.
  virtual void append(const std::vector<menus::MenuItemDef>& items) = 0;
  virtual void change(const menus::MenuItemChange& change) = 0;
  // True when the key text after a caption's tab names a key this menu can
  // bind; a list with any other key text is refused whole.
  virtual bool acceptsKey(std::string_view) const { return true; }
  // The tray menu was created (the host shows it on the tray icon).
  virtual void created() {}
};

// The script a click on a page-built item runs in the page. `handler` is
// "onAppMenuItemClick" or "onTrayMenuItemClick".
std::string menuClickScript(std::string_view handler, int id);

// `showTrayIcon` runs for every tray-menu creation message, before anything
// else, whatever the message holds.
void registerMenuCommands(Dispatcher& dispatcher, const CommandEnv& env, MenuTarget& bar, MenuTarget& tray,
                          std::function<void()> showTrayIcon);

} // namespace brn::bridge
