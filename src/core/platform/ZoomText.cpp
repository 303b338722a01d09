/*
 * Converts a zoom factor to text and back with the number routines that ignore the process locale,
 * swapping the caller's decimal separator for a point and the reverse. Parsing first copies the
 * accepted characters into a plain form, then converts that copy, so the grammar is decided here
 * and not by the library. Failure to parse is reported as an empty optional.
 */
#include "platform/ZoomText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace brn::platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::string formatZoomFactor(double factor, std::string_view decimalSeparator) {
  // std::to_chars ignores the process locale, so the only separator written
  // is the one asked for.
  char buf[64];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, factor, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string out;
  for (const char* p = buf; p != end; ++p) {
    if (*p == '.')
      out += decimalSeparator;
    else
      out += *p;
  }
  return out;
}

std::optional<double> parseZoomFactor(std::string_view text, std::string_view decimalSeparator) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  std::size_t end = n;
  while (end > i && isBlank(text[end - 1])) --end;

  // Rewritten with "." so from_chars reads it whatever the separator was.
  std::string plain;
  bool negative = false;
  // The sign is kept apart because from_chars does not accept a leading plus. With a comma
  // separator, " -1,25 " becomes plain "1.25" and negative true, giving -1.25.
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int digits = 0;
  bool separatorSeen = false;
  while (i < end) {
    if (isDigit(text[i])) {
      plain += text[i++];
      ++digits;
    } else if (!separatorSeen && !decimalSeparator.empty() &&
               text.substr(i, decimalSeparator.size()) == decimalSeparator) {
      plain += '.';
      i += decimalSeparator.size();
      separatorSeen = true;
    } else {
      break;
    }
  }
  // Digits on both sides of the separator are counted together, so ",5" and "5," pass under a
  // comma while a lone "," does not.
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    int expDigits = 0;
    while (i < end && isDigit(text[i])) {
      plain += text[i++];
      ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;

  double value = 0;
  const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A value outside the range of double, such as 1e999, sets ec and is refused here.
  if (ec != std::errc() || ptr != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

} // namespace brn::platform
