/*
 * Turns a page's JSON text into plain item definitions or update steps, without touching any real
 * menu. Both entry points parse the text into a holder and pass its elements through one Reader,
 * which collects the identifiers used so far, so duplicates are found across the whole text. Since
 * errors are thrown before anything is returned, the caller gets either the full result or none of
 * it.
 */
#include "menus/MenuModel.h"

#include "common/JsonValues.h"
#include "params/PageMessage.h"

#include <set>

namespace brn::menus {

namespace {

using params::Json;

// A member that is null counts as absent, so the callers fall back to their defaults. The pointer
// leads into the item and lives only as long as it does.
const Json* member(const Json& item, const char* name) {
  auto it = item.find(name);
  if (it == item.end() || it->is_null()) return nullptr;
  return &*it;
}

// Texts, numbers and Booleans read as text; anything else does not.
std::optional<std::string> asText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // The number is written from its parsed value, so a caption given as 1.50 reads "1.5".
  if (v.is_number()) return v.dump();
  return std::nullopt;
}

int readId(const Json& item) {
  if (auto id = jsonvalues::readInt(member(item, "id"), -1)) return *id;
  throw MenuItemError("Menu item member \"id\" is not an integer");
}

std::string readText(const Json& item, const char* name) {
  const Json* v = member(item, name);
  if (!v) return {};
  if (auto t = asText(*v)) return *t;
  throw MenuItemError(std::string("Menu item member \"") + name + "\" is not a text");
}

bool readBool(const Json& item, const char* name, bool def) {
  const Json* v = member(item, name);
  if (!v) return def;
  if (v->is_boolean()) return v->get<bool>();
  throw MenuItemError(std::string("Menu item member \"") + name + "\" is not a Boolean");
}

// The returned reference points into the holder, which the caller must keep alive while walking
// the array. The parser's depth limit also bounds the recursion over sub-items.
const Json& parseArray(std::string_view text, std::optional<params::PageMessage>& holder) {
  holder = params::PageMessage::parse(text);
  if (!holder || !holder->json().is_array()) throw MenuFormatError();
  return holder->json();
}

// A caption without a tab has no key and passes. An unset check accepts every key; calling it
// unset would throw.
void checkKey(const std::string& caption, const KeyCheck& isKey) {
  const std::string key = captionKeyText(caption);
  if (!key.empty() && isKey && !isKey(key)) throw MenuItemError("Menu item shortcut \"" + key + "\" is not a key sequence");
}

// Keeps references to both callbacks, so they must outlive it. One Reader has to serve a whole
// text, or repeated identifiers would go unnoticed.
class Reader {
public:
  Reader(const KnownIds& known, const KeyCheck& isKey) : known_(known), isKey_(isKey) {}

  // Builds the element, or leaves `out` untouched when it is skipped.
  void item(const Json& element, std::vector<MenuItemDef>& out) {
    if (!element.is_object()) throw MenuItemError("Menu item is not a JSON object");
    MenuItemDef def;
    def.separator = readBool(element, "separator", false);
    // Returns before the other members are read, so a wrongly typed id on a separator is no error.
    if (def.separator) {
      out.push_back(std::move(def));
      return;
    }
    def.caption = readText(element, "caption");
    if (def.caption == "-") {
      out.push_back(MenuItemDef{true, -1, "-", true, {}, {}});
      return;
    }
    def.id = readId(element);
    // Skipping comes before claiming, so the identifier stays free for a later item.
    if (def.id == -1 || def.caption.empty()) return;
    def.enabled = readBool(element, "enabled", true);
    def.image = readText(element, "image");
    checkKey(def.caption, isKey_);
    // Claimed before the sub-items are read, so a child repeating its parent's identifier is
    // refused.
    claim(def.id);
    if (const Json* sub = member(element, "items"); sub && sub->is_array())
      for (const Json& child : *sub) item(child, def.children);
    out.push_back(std::move(def));
  }

  bool isKnown(int id) const { return taken_.count(id) != 0 || (known_ && known_(id)); }

private:
  void claim(int id) {
    if (isKnown(id)) throw MenuItemError("Duplicate menu item id " + std::to_string(id));
    taken_.insert(id);
  }

  const KnownIds& known_;
  const KeyCheck& isKey_;
  std::set<int> taken_;
};

} // namespace

// "&Save\t Ctrl+S " gives "Ctrl+S". A caption ending in its tab gives an empty text, the same as
// no tab.
std::string captionKeyText(std::string_view caption) {
  const auto tab = caption.find('\t');
  if (tab == std::string_view::npos) return {};
  std::string_view key = caption.substr(tab + 1);
  while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return std::string(key);
}

std::vector<MenuItemDef> readMenu(std::string_view text, const KnownIds& known, const KeyCheck& isKey) {
  std::optional<params::PageMessage> holder;
  const Json& array = parseArray(text, holder);
  Reader reader(known, isKey);
  std::vector<MenuItemDef> out;
  for (const Json& element : array) reader.item(element, out);
  return out;
}

std::vector<MenuStep> readMenuUpdate(std::string_view text, const KnownIds& known, const KeyCheck& isKey) {
  std::optional<params::PageMessage> holder;
  const Json& array = parseArray(text, holder);
  Reader reader(known, isKey);
  std::vector<MenuStep> steps;
  for (const Json& element : array) {
    if (!element.is_object()) throw MenuItemError("Menu item is not a JSON object");
    // Read first, since it decides between change and new item. An element without an id is passed
    // over, even a separator.
    const int id = readId(element);
    if (id == -1) continue;
    // With 7 not yet in the menu, two elements of id 7 give a new item, then a change of it,
    // because building the first claims 7.
    if (!reader.isKnown(id)) {
      std::vector<MenuItemDef> built;
      reader.item(element, built);
      for (auto& def : built) steps.push_back(MenuStep{false, {}, std::move(def)});
      continue;
    }
    MenuStep step;
    step.isChange = true;
    step.change.id = id;
    if (const Json* v = member(element, "caption"))
      if (auto t = asText(*v); t && !t->empty()) {
        checkKey(*t, isKey);
        step.change.caption = *t;
      }
    if (const Json* v = member(element, "enabled"); v && v->is_boolean()) step.change.enabled = v->get<bool>();
    if (const Json* v = member(element, "image"))
      if (auto t = asText(*v); t && !t->empty()) step.change.image = *t;
    steps.push_back(std::move(step));
  }
  return steps;
}

// An item with two plain sub-items counts as 1 + 2 = 3.
std::size_t countEntries(const std::vector<MenuItemDef>& items) {
  std::size_t n = items.size();
  for (const auto& i : items) n += countEntries(i.children);
  return n;
}

} // namespace brn::menus
