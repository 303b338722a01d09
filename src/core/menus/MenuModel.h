#pragma once
// The page's menu descriptions: a JSON array of item objects, given as text,
// read and checked whole before anything is built, so a menu is never left
// half-built by a bad item.
//
//   separator  Boolean, default false: a separator line (the caption "-" too)
//   id         integer, default -1: a normal item needs another value
//   caption    text, default empty: a normal item needs one; a tab followed
//              by a key text ("&Save\tCtrl+S") gives the item that key
//   enabled    Boolean, default true
//   image      text, default empty: a picture path (menus/MenuImages.h)
//   items      array of item objects: sub-items, nested to any depth
//
// Items without an identifier or caption are skipped with their sub-items.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brn::menus {

struct MenuItemDef {
  bool separator = false;
  int id = -1;
  std::string caption;
  bool enabled = true;
  std::string image;
  std::vector<MenuItemDef> children;
};

// What an update changes on an item that exists; members left out stay.
struct MenuItemChange {
  int id = -1;
  std::optional<std::string> caption;
  std::optional<bool> enabled;
  std::optional<std::string> image;
};

// One element of an update, in order: a change of an existing item, or a new
// item (with its sub-items) appended at the top level.
struct MenuStep {
  bool isChange = false;
  MenuItemChange change;
  MenuItemDef item;
};

// The text is not a JSON array (or nests too deep to be a menu).
class MenuFormatError : public std::runtime_error {
public:
  MenuFormatError() : std::runtime_error("menu items are not a JSON array") {}
};

// An item that cannot be built: not an object, a member of the wrong type,
// an identifier used twice. The message goes to the page.
class MenuItemError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Answers whether an identifier is already in the menu.
using KnownIds = std::function<bool(int id)>;
// Answers whether a key text names a key the menu can bind.
using KeyCheck = std::function<bool(std::string_view keyText)>;

// The key text of a caption: what follows its first tab, without the spaces
// around it; empty when there is none.
std::string captionKeyText(std::string_view caption);

// Reads a whole menu for building. Throws MenuFormatError or MenuItemError;
// `known` names the identifiers the menu already holds; an item whose key
// text `isKey` refuses is an error.
std::vector<MenuItemDef> readMenu(std::string_view text, const KnownIds& known = {}, const KeyCheck& isKey = {});

// Reads an update: elements whose identifier the menu holds (or an earlier
// element of the same update adds) change that item; members of the wrong
// type are skipped, sub-items ignored. Other elements are new items. A new
// caption whose key text `isKey` refuses is an error.
std::vector<MenuStep> readMenuUpdate(std::string_view text, const KnownIds& known, const KeyCheck& isKey = {});

// The number of items and separators, sub-items included.
std::size_t countEntries(const std::vector<MenuItemDef>& items);

} // namespace brn::menus
