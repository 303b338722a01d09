/*
 * Describes the menu items option once for the tables that use it: the text alone, or a required
 * field that sends `options.items` unchanged and without a default.
 */
#include "bridge/api/MenuItemsField.h"

#include "bridge/api/EntryBuilders.h"

namespace brn::bridge::pageapi::table {

std::string menuItemsDoc() {
  return "The items as JSON text, `JSON.stringify([...] satisfies MenuItem[])`: objects with `id` (a number other "
         "than -1), `caption`, `enabled`, `image` (a packaged file, a file beside the program or a path), `items` "
         "(sub-items) or `separator: true`.";
}

Field menuItemsField() { return required(expression("items", "options.items", "items", "string", menuItemsDoc())); }

} // namespace brn::bridge::pageapi::table
