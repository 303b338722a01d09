#include "platform/VariablesStore.h"

#include "common/Text.h"

#include <nlohmann/json.hpp>

namespace brn::platform {

std::optional<std::string> VariablesStore::get(std::string_view name) const {
  const auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

bool VariablesStore::remove(std::string_view name) {
  const auto it = vars_.find(name);
  if (it == vars_.end()) return false;
  vars_.erase(it);
  return true;
}

std::size_t VariablesStore::clear() {
  const std::size_t n = vars_.size();
  vars_.clear();
  return n;
}

std::string VariablesStore::toJson() const {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& [name, value] : vars_) array.push_back({{"key", name}, {"value", value}});
  // Values come from the page or from decoded files and are valid UTF-8;
  // replacing keeps the reply intact should one ever not be.
  return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::size_t VariablesStore::removeListed(std::string_view names) {
  const std::string list = text::replaceAll(names, "|", ",");
  std::size_t removed = 0;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = text::trim(std::string_view(list).substr(pos, comma - pos));
    if (!name.empty() && remove(name)) ++removed;
    pos = comma + 1;
  }
  return removed;
}

} // namespace brn::platform
