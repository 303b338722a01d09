#include "common/TerminalText.h"

#include <cstdio>

namespace brn::terminal {

namespace {

std::string hexEscape(const char* form, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, form, value);
  return buffer;
}

// The length of the UTF-8 sequence starting at `i`, or 0 when it is not a
// valid one (overlong forms, surrogates and values past U+10FFFF included).
size_t sequenceLength(std::string_view s, size_t i, unsigned& code) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned lead = byte(i);
  size_t length;
  unsigned min;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, min = 0x10000;
  else return 0;
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The C1 controls, and the characters that reorder or break what follows
// them on the screen (bidirectional overrides and isolates, line and
// paragraph separators).
bool isHiddenControl(unsigned code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

} // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\n') out += "\n  ";
      else if (c == '\t') out += '\t';
      else if (c == '\r') out += "\\r";
      else if (c < 0x20 || c == 0x7F) out += hexEscape("\\x%02x", c);
      else out += char(c);
      ++i;
      continue;
    }
    unsigned code = 0;
    const size_t length = sequenceLength(text, i, code);
    if (length == 0) {
      out += hexEscape("\\x%02x", c);
      ++i;
    } else {
      if (isHiddenControl(code)) out += hexEscape("\\u%04x", code);
      else out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool colourWanted(bool isTerminal, const char* noColor) { return isTerminal && !(noColor && *noColor); }

std::string coloured(std::string_view line, Colour colour) {
  const char* start = colour == Colour::Yellow ? "\x1b[33m" : colour == Colour::Red ? "\x1b[31m" : nullptr;
  if (!start) return std::string(line);
  return start + std::string(line) + "\x1b[0m";
}

} // namespace brn::terminal
