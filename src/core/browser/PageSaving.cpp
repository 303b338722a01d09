#include "browser/PageSaving.h"

#include "common/Text.h"

namespace brn::browser {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text::iequals(text.substr(text.size() - end.size()), end);
}

} // namespace

std::string ProposedPageFileName(std::string_view urlPath) {
  while (!urlPath.empty() && urlPath.back() == '/') urlPath.remove_suffix(1);
  if (const auto slash = urlPath.rfind('/'); slash != std::string_view::npos) urlPath.remove_prefix(slash + 1);
  if (const auto dot = urlPath.rfind('.'); dot != std::string_view::npos && dot > 0) urlPath = urlPath.substr(0, dot);
  std::string name;
  for (const char c : urlPath) {
    // Characters file managers or other systems refuse, and control characters.
    const bool unsafe = static_cast<unsigned char>(c) < 0x20 || std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos;
    name += unsafe ? '_' : c;
  }
  if (name.empty() || name.front() == '.') name = "page" + name;
  return name + ".mhtml";
}

SavedPageFormat SavedPageFormatFor(std::string_view fileName) {
  return endsWithIgnoringCase(fileName, ".html") || endsWithIgnoringCase(fileName, ".htm") ? SavedPageFormat::Complete
                                                                                          : SavedPageFormat::SingleFile;
}

} // namespace brn::browser
