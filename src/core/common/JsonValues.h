#pragma once
// Reading typed values out of parsed JSON, the same way for every reader of
// page data (page messages, menu descriptions).
#include <nlohmann/json.hpp>

#include <optional>

namespace brn::jsonvalues {

// Page data keeps its members in the order the page wrote them.
using Json = nlohmann::ordered_json;

// A 32-bit integer member: a missing member (nullptr) or JSON null gives
// `def`; a JSON number naming a whole number in range gives that number
// (5.0 and 1e3 count as whole). Anything else, numeric text and Booleans
// included, gives nullopt, so the caller decides how to refuse it.
std::optional<int> readInt(const Json* value, int def);

} // namespace brn::jsonvalues
