// The page API's table of web.registry: the per-user store of keys and text values.
#include "bridge/api/ApiSections.h"
#include "bridge/api/EntryBuilders.h"

#include <utility>

namespace brn::bridge::pageapi::table {

// Each function here goes through the local `entry`, so all share the same reply handling, the
// closing sentence about refused calls and an explicit options type.
Section makeRegistrySection() {
  Section s{"Registry API Functions", {}};
  // The first reply argument only says whether the call was valid; the page
  // gets the second.
  const Settle second = {"success, result", {"resolve(result);"}};
  const Field root = renamed("rootKey", "rootKey", "'HKEY_CURRENT_USER'", "string",
                             "Accepted; the store is always the current user's.");
  // The page's option names differ from the sent ones: `{keyPath: 'A', valueName: 'B'}` is sent as
  // `key: 'A'`, `name: 'B'`, with `rootKey` filled in as `'HKEY_CURRENT_USER'`.
  const Field key = required(renamed("key", "keyPath", kEmpty, "string", "The key, e.g. `Software\\MyApp`."));
  const Field name = required(renamed("name", "valueName", kEmpty, "string", "The value's name."));
  // Starts with a space because `entry` joins it directly to the end of a sentence.
  const std::string refused = " A call without `keyPath` (or `valueName`, where used) resolves to the error text "
                              "instead.";
  // Captures `second` and `refused` by reference, so it may be used only while this function runs.
  auto entry = [&](std::string fn, std::vector<Field> fields, std::string result, std::string doc,
                   std::string resolves, std::string type) {
    Entry e = command("registry", std::move(fn), Args::Options, std::move(fields), std::move(result),
                      std::move(doc), std::move(resolves) + refused, second);
    // Replaces the type name `command` derives from the function's name, which lets functions with
    // the same options share one type: `readValue`, `deleteValue` and `valueExists` all use
    // `RegistryValueOptions`.
    e.optionsType = std::move(type);
    return e;
  };
  s.entries.push_back(entry("readValue", {root, key, name}, "string", "Reads a value.",
                            "the value's text; `\"\"` when the key or value is missing.", "RegistryValueOptions"));
  // The result is `boolean | string` because a refused call resolves to its error text. Such a
  // text is truthy, so a caller has to compare with `true`.
  s.entries.push_back(entry("writeValue",
                            {root, key, name, opt("value", kEmpty, "string", "The text to store."),
                             opt("valueType", "'string'", "string", "Accepted; values are always stored as text.")},
                            "boolean | string", "Writes a value, creating its key.", "`true`; `false` on failure.",
                            "RegistryWriteOptions"));
  s.entries.push_back(entry("deleteValue", {root, key, name}, "boolean | string", "Deletes a value.",
                            "`true` once deleted; `false` when it was not there.", "RegistryValueOptions"));
  s.entries.push_back(entry("keyExists", {root, key}, "boolean | string", "Tells whether a key exists.",
                            "`true` or `false`.", "RegistryKeyOptions"));
  s.entries.push_back(entry("valueExists", {root, key, name}, "boolean | string", "Tells whether a value exists.",
                            "`true` or `false`.", "RegistryValueOptions"));
  s.entries.push_back(entry("deleteKey", {root, key}, "boolean | string", "Deletes a key with its values.",
                            "`true` once deleted; `false` when it was not there.", "RegistryKeyOptions"));
  return s;
}

} // namespace brn::bridge::pageapi::table
