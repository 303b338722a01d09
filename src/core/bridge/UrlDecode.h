#pragma once
// Percent-decoding for addresses the page passes in two-part bare messages.
#include <string>
#include <string_view>

namespace brn::bridge {

// Decodes %XX escapes (either case) and "+" as a blank. Throws
// std::invalid_argument on a "%" not followed by two hexadecimal digits.
std::string UrlDecode(std::string_view text);

} // namespace brn::bridge
