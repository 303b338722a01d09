#include "common/JsonValues.h"

#include <cmath>
#include <limits>

namespace brn::jsonvalues {

std::optional<int> readInt(const Json* value, int def) {
  if (!value || value->is_null()) return def;
  const Json& v = *value;
  constexpr auto lo = std::numeric_limits<int>::min();
  constexpr auto hi = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) {
    const auto u = v.get<Json::number_unsigned_t>();
    if (u <= static_cast<Json::number_unsigned_t>(hi)) return static_cast<int>(u);
  } else if (v.is_number_integer()) {
    const auto i = v.get<Json::number_integer_t>();
    if (i >= lo && i <= hi) return static_cast<int>(i);
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && std::floor(d) == d && d >= lo && d <= hi) return static_cast<int>(d);
  }
  return std::nullopt;
}

} // namespace brn::jsonvalues
