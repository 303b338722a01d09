#include "browser/ConsoleLine.h"

#include "common/Text.h"

namespace brn::browser {

namespace {

// The packaged hosts of the "app" scheme (host/browser/AppScheme.h).
constexpr std::string_view kPackagedPrefixes[] = {"app://content/", "app://popup/"};

std::string percentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && text::hexDigitValue(s[i + 1]) >= 0 && text::hexDigitValue(s[i + 2]) >= 0) {
      out += char(text::hexDigitValue(s[i + 1]) * 16 + text::hexDigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

} // namespace

std::string_view levelName(ConsoleLevel level) {
  switch (level) {
  case ConsoleLevel::Warning: return "warning";
  case ConsoleLevel::Error: return "error";
  case ConsoleLevel::Info: break;
  }
  return "info";
}

std::string consoleSource(std::string_view sourceUrl) {
  for (std::string_view prefix : kPackagedPrefixes) {
    if (!text::istartsWith(sourceUrl, prefix)) continue;
    std::string_view path = sourceUrl.substr(prefix.size());
    path = path.substr(0, path.find_first_of("?#"));
    return percentDecoded(path);
  }
  return std::string(sourceUrl);
}

std::string consoleLine(ConsoleLevel level, std::string_view message, int lineNumber, std::string_view sourceUrl) {
  std::string line(levelName(level));
  line += ' ';
  const std::string source = consoleSource(sourceUrl);
  if (!source.empty()) {
    line += source;
    if (lineNumber > 0) line += ':' + std::to_string(lineNumber);
    line += ": ";
  }
  line += message;
  return terminal::printable(line);
}

terminal::Colour colourFor(ConsoleLevel level) {
  switch (level) {
  case ConsoleLevel::Warning: return terminal::Colour::Yellow;
  case ConsoleLevel::Error: return terminal::Colour::Red;
  case ConsoleLevel::Info: break;
  }
  return terminal::Colour::None;
}

} // namespace brn::browser
