// The page API's table of web.trayMenu: the tray icon's menu and its click hook, and the file drop hook.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"
#include "bridge/api/MenuItemsField.h"

namespace brn::bridge::pageapi::table {

// The two menu functions come first, then two hooks. The hooks are properties of `web.events`,
// though their entries stand in this section.
Section makeTrayMenuSection() {
  const std::string itemsDoc = menuItemsDoc();
  // For `createMenu` only. `updateMenu` takes just the description and builds its own field, as
  // its `items` is not marked required.
  const Field items = menuItemsField();
  Section s{"Tray Menu API Functions", {}};
  // With `successResult` the second reply argument serves both ways: it is the message on success
  // and the reason on a falsy success. The text given here is the fallback.
  Entry create = command("trayMenu", "createMenu", Args::Options, {items}, "string",
                         "Shows the tray icon and gives it this menu, replacing the one it had.",
                         "the host's message; rejects with its reason when the items cannot be read.",
                         successResult("Failed to create tray menu"));
  create.optionsType = "MenuOptions";
  s.entries.push_back(create);
  // Items are matched by `id`: an `id` the menu has changes that item, a new one adds an item at
  // the end. Items left out of the list are not described as removed; `createMenu` is the call
  // that replaces the menu.
  Entry update = command("trayMenu", "updateMenu", Args::Options, {opt("items", "[]", "string", itemsDoc)},
                         "boolean",
                         "Changes the caption, `enabled` or `image` of the tray items with these `id`s and "
                         "appends items with new ones.",
                         "`true` once applied; `false` when the items cannot be read.");
  update.optionsType = "MenuUpdateOptions";
  s.entries.push_back(update);
  s.entries.push_back(hook("onTrayMenuItemClick", "((id: number) => void) | null",
                           "Called with the item's `id` when an item of the tray menu is chosen."));
  // The handler gets an array even for a single dropped file.
  s.entries.push_back(
      hook("onFileDrop", "((paths: string[]) => void) | null",
           "Called with the full paths of files dropped on the window from other programs, in the order they "
           "came, while the host takes drops (`browser.allowExternalDrop` not \"True\"); otherwise the page gets "
           "the ordinary drag-and-drop events."));
  return s;
}

} // namespace brn::bridge::pageapi::table
