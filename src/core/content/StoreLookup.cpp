#include "content/StoreLookup.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/StoreFiller.h"

#include <string>
#include <vector>

namespace brn {

StoreHit StoreLookup::find(std::string_view name) const {
  if (name.empty()) {
    debuglog::console("GetMemoryFileContent: NOT FOUND: (empty name)");
    return {};
  }
  if (!filler_.filling()) return findStored(name, false);
  // While filling: the direct and the normalized name are each decided by
  // the last entry that names them. An early read that finds the name
  // absent, or a name whose entries are all stored, goes on as usual.
  const std::string normalized = text::replaceAll(name, "/", "\\");
  const std::string direct = text::toLower(name);
  std::vector<std::string> keys{direct};
  if (text::toLower(normalized) != direct) keys.push_back(text::toLower(normalized));
  for (const std::string& key : keys) {
    StoreHit hit = filler_.decide(key);
    if (hit.held) {
      if (!hit.entry) continue;
      debuglog::console(std::string("GetMemoryFileContent: Found ") + (key == direct ? "direct " : "normalized ") +
                        (hit.binary ? "binary" : "text") + " match: " + hit.entry->name);
      return hit;
    }
    StoreHit stored = contents_.read([&](const StoreCollection& text, const StoreCollection& binary) -> StoreHit {
      if (const auto* e = text.find(key)) return {e, false, std::make_shared<StoreCollection::Entry>(*e)};
      if (const auto* b = binary.find(key)) return {b, true, std::make_shared<StoreCollection::Entry>(*b)};
      return {};
    });
    if (stored) {
      stored.entry = stored.held.get();
      debuglog::console(std::string("GetMemoryFileContent: Found ") + (key == direct ? "direct " : "normalized ") +
                        (stored.binary ? "binary" : "text") + " match: " + stored.entry->name);
      return stored;
    }
  }
  // The partial step looks at every text name: it waits for all of them.
  filler_.waitUntilFilled();
  return findStored(name, true);
}

StoreHit StoreLookup::findStored(std::string_view name, bool copy) const {
  return contents_.read([&](const StoreCollection& text, const StoreCollection& binary) -> StoreHit {
    const auto hitFor = [copy](const StoreCollection::Entry* e, bool isBinary) {
      StoreHit hit{e, isBinary, nullptr};
      if (copy) {
        hit.held = std::make_shared<StoreCollection::Entry>(*e);
        hit.entry = hit.held.get();
      }
      return hit;
    };
    if (auto* e = text.find(name)) {
      debuglog::console("GetMemoryFileContent: Found direct text match: " + std::string(name));
      return hitFor(e, false);
    }
    if (auto* e = binary.find(name)) {
      debuglog::console("GetMemoryFileContent: Found direct binary match: " + std::string(name));
      return hitFor(e, true);
    }
    const std::string normalized = text::replaceAll(name, "/", "\\");
    if (auto* e = text.find(normalized)) {
      debuglog::console("GetMemoryFileContent: Found normalized text match: " + normalized);
      return hitFor(e, false);
    }
    if (auto* e = binary.find(normalized)) {
      debuglog::console("GetMemoryFileContent: Found normalized binary match: " + normalized);
      return hitFor(e, true);
    }
    // Last resort: the first text entry whose name contains the requested one.
    // Listing every name is only worth its cost when someone reads the lines.
    debuglog::write("GetMemoryFileContent: Available files:");
    const auto& list = text.entries();
    for (size_t i = 0; i < list.size(); ++i) {
      debuglog::write("  [" + std::to_string(i) + "] \"" + list[i].name + "\"");
      if (list[i].name.find(name) != std::string::npos) {
        debuglog::console("GetMemoryFileContent: Found partial match: " + list[i].name);
        return hitFor(&list[i], false);
      }
    }
    debuglog::console("GetMemoryFileContent: NOT FOUND: " + std::string(name));
    return {};
  });
}

bool StoreLookup::isBinaryName(std::string_view name) const {
  return contents_.read([&](const StoreCollection&, const StoreCollection& binary) {
    return binary.find(name) || binary.find(text::replaceAll(name, "/", "\\"));
  });
}

} // namespace brn
