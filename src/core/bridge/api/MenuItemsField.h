#pragma once
// The `items` option both menu namespaces take: a JSON text of MenuItem.
#include "bridge/PageApiTable.h"

#include <string>

namespace brn::bridge::pageapi::table {

// The option's description.
std::string menuItemsDoc();
// The required `items` option of createMenu, sent as given.
Field menuItemsField();

} // namespace brn::bridge::pageapi::table
