#pragma once
// JSON parsing that keeps every number as the text it was written as.
// Settings hold texts only, and a value such as 1.50 must read back as
// "1.50", which a double cannot give.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace brn::jsontext {

// Settings are a few levels deep; anything far deeper is damaged or hostile,
// and every later walk of the value recurses once per level.
inline constexpr std::size_t kMaxDepth = 256;

// Parses `text`; numbers become JSON strings holding their original text.
// When `onlyUnderRootKey` is not empty, only numbers inside that member of
// the root object are converted and all others stay numbers.
// Throws std::runtime_error with the parser's message for text that is not
// JSON, and for arrays and objects nested deeper than kMaxDepth.
nlohmann::ordered_json parseKeepingNumberText(std::string_view text, std::string_view onlyUnderRootKey = {});

// The text of a scalar: a string as it is, "true"/"false", "" for null, a
// number's digits. Throws std::runtime_error for an object or array.
std::string scalarText(const nlohmann::ordered_json& value);
// As scalarText, but an object or array gives its compact JSON text.
std::string scalarTextOrDump(const nlohmann::ordered_json& value);

} // namespace brn::jsontext
