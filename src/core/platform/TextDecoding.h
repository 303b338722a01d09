#pragma once
// Reading text files: a byte order mark for UTF-8, UTF-16 LE or UTF-16 BE
// selects that encoding and is skipped; without one the bytes are UTF-8.
// The result is always well-formed UTF-8: bytes or units that do not decode
// become U+FFFD, so that the text can travel to the page as it is.
#include <string>
#include <string_view>

namespace brn::platform {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string decodeText(std::string_view bytes);

// UTF-8 with every malformed sequence replaced by U+FFFD.
std::string repairUtf8(std::string_view bytes);

// UTF-16 code units (little- or big-endian) to UTF-8; an unpaired surrogate
// or a trailing odd byte becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

} // namespace brn::platform
