#pragma once
// The zoom factor as text in the user's number format, both directions.
#include <optional>
#include <string>
#include <string_view>

namespace brn::platform {

// General format with up to 15 significant digits and no trailing zeros,
// the decimal point written as `decimalSeparator`: 1, 1.25, 1,25.
std::string formatZoomFactor(double factor, std::string_view decimalSeparator);

// Reads a decimal number written with `decimalSeparator`: optional blanks,
// optional sign, digits with at most one separator, optional exponent
// (e/E, optional sign, digits), optional blanks. nullopt for anything else,
// among them a point under a comma separator, thousands separators and
// numbers too large to hold.
std::optional<double> parseZoomFactor(std::string_view text, std::string_view decimalSeparator);

} // namespace brn::platform
