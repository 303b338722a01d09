/*
 * Turns percent-encoded text back into bytes in one pass from left to right.
 */
#include "bridge/UrlDecode.h"

#include "common/Text.h"

#include <stdexcept>

namespace brn::bridge {

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // A digit past the end counts as -1, so a cut-off "%4" is rejected too. "%2F" gives 2 * 16 +
      // 15 = 47, a slash.
      const int hi = i + 1 < text.size() ? text::hexDigitValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? text::hexDigitValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) throw std::invalid_argument("Invalid URL encoding");
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace brn::bridge
