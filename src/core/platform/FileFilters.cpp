/*
 * Cuts the filter text at "|" into fields, reads them in pairs, and cuts the second of each pair
 * at ";" into patterns.
 */
#include "platform/FileFilters.h"

#include "common/Text.h"

#include <string>

namespace brn::platform {

namespace {

std::vector<std::string> splitOn(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(sep, start);
    // Empty parts are kept, so descriptions stay at even positions: "A||B|*.b" gives four fields,
    // and only the pair of B survives.
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

} // namespace

std::vector<FileFilter> parseFileTypes(std::string_view text) {
  std::vector<FileFilter> filters;
  if (text.empty()) return filters;
  const std::vector<std::string> fields = splitOn(text, '|');
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    FileFilter filter;
    filter.description = text::trim(fields[i]);
    for (const std::string& raw : splitOn(fields[i + 1], ';')) {
      std::string pattern = text::trim(raw);
      if (pattern.empty()) continue;
      if (pattern == "*.*") pattern = "*";
      filter.patterns.push_back(std::move(pattern));
    }
    if (filter.patterns.empty()) continue;
    // The fallback is the field as written, so "*.*" is shown although its pattern is now "*".
    if (filter.description.empty()) filter.description = fields[i + 1];
    filters.push_back(std::move(filter));
  }
  return filters;
}

} // namespace brn::platform
