// The page API's table of web.appMenu: the application menu and its click hook.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"
#include "bridge/api/MenuItemsField.h"

namespace brn::bridge::pageapi::table {

// Creating and updating are ordinary commands with an options object; the click hook is an event
// entry that the page fills with its own function.
Section makeAppMenuSection() {
  const std::string itemsDoc = menuItemsDoc();
  const Field items = menuItemsField();
  Section s{"App Menu API Functions", {}};
  // The host calls back with (success, result). On success the result resolves the promise;
  // otherwise it becomes the error text, or "Failed to create menu" when it is empty.
  Entry create = command("appMenu", "createMenu", Args::Options, {items}, "string",
                         "Creates the application menu (once; later calls leave it as it is).",
                         "the host's message; rejects with its reason when the items cannot be read.",
                         successResult("Failed to create menu"));
  // Replaces the name CreateMenuOptions, which command derives from the function name.
  create.optionsType = "MenuOptions";
  s.entries.push_back(create);
  // A missing items member is posted as an empty array.
  Entry update = command("appMenu", "updateMenu", Args::Options, {opt("items", "[]", "string", itemsDoc)},
                         "boolean",
                         "Changes the caption, `enabled` or `image` of the items with these `id`s and appends "
                         "items with new ones.",
                         "`true` once applied; `false` when the items cannot be read.");
  // Likewise replaces the derived UpdateMenuOptions.
  update.optionsType = "MenuUpdateOptions";
  s.entries.push_back(update);
  s.entries.push_back(hook("onAppMenuItemClick", "((id: number) => void) | null",
                           "Called with the item's `id` when an item of the application menu is chosen."));
  return s;
}

} // namespace brn::bridge::pageapi::table
