#include "browser/DownloadNames.h"

#include "common/PathParts.h"
#include "common/Text.h"

namespace brn::download {

namespace {

// An extension longer than this is no extension worth keeping whole when a
// name must be shortened; the name is then cut as a whole.
constexpr std::size_t kMaxExtensionBytes = 32;

std::string percentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int high = text::hexDigitValue(s[i + 1]), low = text::hexDigitValue(s[i + 2]);
      if (high >= 0 && low >= 0) {
        out += char(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The length of the well-formed UTF-8 sequence at `i` and its code point,
// or 0 for a byte that starts none.
std::size_t utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000, cp = lead & 0x07;
  else return 0;
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool dropped(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true; // C0, DEL, C1
  // Marks and overrides of the writing direction.
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// `s` cut to at most `bytes` bytes without splitting a character.
std::string_view cutUtf8(std::string_view s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::string_view trimmedRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Where the extension starts (at its dot), or the name's length when it has
// none worth keeping.
std::size_t extensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) return name.size();
  return dot;
}

// The stem cut so that stem + middle + extension fits kMaxNameBytes.
std::string fitted(std::string_view name, std::string_view middle) {
  const std::size_t dot = extensionStart(name);
  const std::string_view stem = name.substr(0, dot), extension = name.substr(dot);
  const std::size_t room = kMaxNameBytes - middle.size() - extension.size();
  return std::string(trimmedRight(cutUtf8(stem, room))) + std::string(middle) + std::string(extension);
}

} // namespace

std::string plainFileName(std::string_view suggested) {
  const std::string decoded = percentDecoded(suggested);
  std::string clean;
  clean.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size();) {
    char32_t cp = 0;
    const std::size_t length = utf8Sequence(decoded, i, cp);
    if (length == 0) {
      ++i;
      continue;
    }
    if (!dropped(cp)) clean.append(decoded, i, length);
    i += length;
  }

  std::string_view name = pathparts::fileNamePartEitherSlash(clean);
  while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.remove_prefix(1);
  name = trimmedRight(name);
  if (name.empty()) return "download";
  if (name.size() <= kMaxNameBytes) return std::string(name);
  return fitted(name, {});
}

std::optional<std::string> freeFileName(const std::string& name,
                                        const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  for (int number = 1; number <= 9999; ++number) {
    std::string candidate = fitted(name, " (" + std::to_string(number) + ")");
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

} // namespace brn::download
