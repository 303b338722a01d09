#pragma once
// Small text helpers shared by every module. Texts are UTF-8 std::strings;
// "ignoring case" means ASCII case folding, as names in the store and the
// settings' switch values only need that.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brn::text {

// Removes white space and control characters (code points up to 0x20) at both ends.
std::string trim(std::string_view s);
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool istartsWith(std::string_view s, std::string_view prefix);
bool iendsWith(std::string_view s, std::string_view suffix);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Base64 in lines of 76 characters separated by CR LF (no break after the last line).
std::string base64Encode(std::string_view bytes);
// Accepts the form above and plain Base64; white space is skipped.
// Throws std::runtime_error on any other character or a bad length.
std::string base64Decode(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// The store's text rule: valid UTF-8, not empty, and no U+FFFD in it.
bool isStoredAsText(std::string_view bytes);

// A new GUID in its braced, upper-case form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string newGuid();

// The value of one hexadecimal digit, or -1.
int hexDigitValue(char c);

// Decimal integer of the whole text, or the default when empty or not a number.
int toIntDef(std::string_view s, int def);

} // namespace brn::text
