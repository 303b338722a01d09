// The language-table reader. The first line names the language (a leading
// "*" means the table comes from the combined "Language" resource instead
// of its own); the rest is the resource text, also offered as the index.
#include "FuzzSupport.h"
#include "common/Text.h"
#include "platform/LanguageTables.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brn::platform;
  const std::string_view input = brn::fuzz::asText(data, size);
  const size_t eol = input.find('\n');
  std::string name(input.substr(0, eol));
  const std::string resource(eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1));
  const bool combined = !name.empty() && name.front() == '*';
  if (combined) name.erase(0, 1);

  setLanguageResourceReader([&](std::string_view wanted) -> std::optional<std::string> {
    if (wanted == "Language_index" || wanted == "Language") return resource;
    if (!combined && brn::text::iequals(wanted, "Language_" + name)) return resource;
    return std::nullopt;
  });
  ResetLanguage();

  const bool loaded = LoadLanguage(name);
  const auto table = nlohmann::ordered_json::parse(resource, nullptr, false);
  if (loaded && !combined) FUZZ_CHECK(table.is_object());
  if (!loaded && !combined) FUZZ_CHECK(GetLanguageText("0001").empty());

  if (table.is_object()) {
    const auto& keys = combined && table.contains(name) && table[name].is_object() ? table[name] : table;
    for (const auto& [key, value] : keys.items()) {
      const std::string text = GetLanguageText(key);
      FUZZ_CHECK(text.find("\\n") == std::string::npos);
      if (!loaded) FUZZ_CHECK(text.empty());
    }
  }
  for (const auto& part : LanguageIndexNames()) {
    FUZZ_CHECK(!part.empty() && part.find(',') == std::string::npos);
    FUZZ_CHECK(brn::text::trim(part) == part);
  }
  setLanguageResourceReader(nullptr);
  return 0;
}
