#include "platform/LanguageTables.h"

#include "common/Text.h"
#include "content/ExecutableImage.h"

#include <nlohmann/json.hpp>

namespace brn::platform {

namespace {

using Json = nlohmann::ordered_json;

Json& currentTable() {
  static Json table = Json::object();
  return table;
}

LanguageResourceReader& reader() {
  static LanguageResourceReader r;
  return r;
}

std::optional<std::string> readResource(std::string_view name) {
  try {
    if (reader()) return reader()(name);
    return readLanguageResource(name);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Json> parse(const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

} // namespace

std::optional<std::string> readLanguageResource(std::string_view name) {
  try {
    if (auto own = image::findOwnResource("RCDATA", name)) return own;
  } catch (...) {
    // An unreadable image has no resources of its own; the built-in ones remain.
  }
  return builtInLanguageResource(name);
}

void setLanguageResourceReader(LanguageResourceReader r) { reader() = std::move(r); }

bool LoadLanguage(const std::string& name) {
  // 1. The table's own resource.
  if (const auto text = readResource("Language_" + text::toLower(name))) {
    const auto value = parse(*text);
    if (!value) {
      currentTable() = Json::object();
      return false;
    }
    if (!value->is_object()) return false;
    currentTable() = *value;
    return true;
  }
  // 2. Only without one: the table of that exact name in the combined resource.
  if (const auto text = readResource("Language")) {
    const auto value = parse(*text);
    if (value && value->is_object()) {
      const auto it = value->find(name);
      if (it != value->end() && it->is_object()) {
        currentTable() = *it;
        return true;
      }
    }
  }
  return false;
}

std::string GetLanguageText(std::string_view key) {
  const Json& table = currentTable();
  const auto it = table.find(std::string(key));
  if (it == table.end()) return {};
  const std::string value = it->is_string() ? it->get<std::string>() : it->dump();
  return text::replaceAll(value, "\\n", "\r\n");
}

std::string GetLanguageIndex() { return readResource("Language_index").value_or(std::string()); }

std::vector<std::string> LanguageIndexNames() {
  std::vector<std::string> names;
  const std::string index = GetLanguageIndex();
  std::size_t pos = 0;
  while (!index.empty() && pos <= index.size()) {
    std::size_t comma = index.find(',', pos);
    if (comma == std::string::npos) comma = index.size();
    std::string part = text::trim(std::string_view(index).substr(pos, comma - pos));
    if (!part.empty()) names.push_back(std::move(part));
    pos = comma + 1;
  }
  return names;
}

void ResetLanguage() { currentTable() = Json::object(); }

} // namespace brn::platform
