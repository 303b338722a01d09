// The settings JSON reader: the number-keeping JSON parser and the settings
// record filled from the decrypted SETTINGS text. The parser must accept
// exactly what nlohmann's parser accepts and build the same document, with
// numbers turned into their written text. Settings that load must survive
// being written and read again unchanged.
#include "FuzzSupport.h"
#include "settings/JsonText.h"
#include "settings/ProjectManager.h"

#include <cstdint>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// `kept` is `dom` with every number (or, with `onlyUnder`, every number
// inside that member of the root object) replaced by its written text.
bool sameShape(const Json& dom, const Json& kept, bool convert) {
  if (dom.is_number()) {
    if (!convert) return kept == dom;
    return kept.is_string() && Json::parse(kept.get_ref<const std::string&>()) == dom;
  }
  if (dom.type() != kept.type() || dom.size() != kept.size()) return false;
  if (dom.is_object()) {
    auto k = kept.begin();
    for (auto d = dom.begin(); d != dom.end(); ++d, ++k)
      if (d.key() != k.key() || !sameShape(*d, *k, convert)) return false;
    return true;
  }
  if (dom.is_array()) {
    for (size_t i = 0; i < dom.size(); ++i)
      if (!sameShape(dom[i], kept[i], convert)) return false;
    return true;
  }
  return dom == kept;
}

void checkParser(std::string_view text) {
  const bool accepted =
      Json::accept(text) && brn::fuzz::jsonDepth(Json::parse(text)) <= brn::jsontext::kMaxDepth;
  Json kept, keptUnder;
  bool parsed = true;
  try {
    kept = brn::jsontext::parseKeepingNumberText(text);
    keptUnder = brn::jsontext::parseKeepingNumberText(text, "project");
  } catch (const std::runtime_error&) {
    parsed = false;
  }
  FUZZ_CHECK(parsed == accepted);
  if (!parsed) return;

  const Json dom = Json::parse(text);
  FUZZ_CHECK(sameShape(dom, kept, true));
  if (!dom.is_object()) {
    FUZZ_CHECK(sameShape(dom, keptUnder, false));
    return;
  }
  FUZZ_CHECK(dom.size() == keptUnder.size());
  auto k = keptUnder.begin();
  for (auto d = dom.begin(); d != dom.end(); ++d, ++k) {
    FUZZ_CHECK(d.key() == k.key());
    FUZZ_CHECK(sameShape(*d, *k, d.key() == "project"));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = brn::fuzz::asText(data, size);
  checkParser(text);

  brn::TProjectManager manager;
  if (!manager.LoadProjectFromText(text, "SETTINGS")) return 0;
  const Json written = manager.ProjectToJSON(manager.Current());

  brn::TProjectManager again;
  FUZZ_CHECK(again.LoadProjectFromText(written.dump(), "SETTINGS"));
  FUZZ_CHECK(again.ProjectToJSON(again.Current()) == written);
  return 0;
}
