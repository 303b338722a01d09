#pragma once
// The page's named text variables. They live as long as the main window;
// page navigations and reloads do not touch them. Names compare exactly;
// enumeration is in the map's own (byte-wise) order.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brn::platform {

class VariablesStore {
public:
  using Map = std::map<std::string, std::string, std::less<>>;

  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  std::optional<std::string> get(std::string_view name) const;
  bool remove(std::string_view name);
  // Removes everything; returns how many there were.
  std::size_t clear();
  std::size_t size() const { return vars_.size(); }
  const Map& all() const { return vars_; }

  // [{"key": name, "value": value}, ...] as compact JSON text.
  std::string toJson() const;
  // Removes the names listed in `names` (separated by "|" or ","; each part
  // trimmed; unknown names passed over); returns how many were removed.
  std::size_t removeListed(std::string_view names);

private:
  Map vars_;
};

} // namespace brn::platform
