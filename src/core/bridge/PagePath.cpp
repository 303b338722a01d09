#include "bridge/PagePath.h"

#include "common/Text.h"

#include <stdexcept>
#include <vector>

namespace brn::bridge {

namespace {

// Lexical normalisation of an absolute path: "." dropped, ".." removes the
// previous segment (and stays at the root), empty segments collapse. A
// trailing slash is kept, as it marks a folder.
std::string normalizeAbsolute(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    std::string_view seg = path.substr(pos, next - pos);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    pos = next + 1;
  }
  std::string out;
  for (std::string_view seg : segments) {
    out += '/';
    out += seg;
  }
  if (out.empty() || path.back() == '/') out += '/';
  return out;
}

} // namespace

std::string ResolvePagePath(std::string_view path, std::string_view appFolder) {
  if (text::trim(path).empty()) throw std::invalid_argument("Path is empty");
  if (path.find('\0') != std::string_view::npos) throw std::invalid_argument("Invalid characters in path");

  if (path.front() == '/') return normalizeAbsolute(path);

  std::string joined(appFolder);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += path;
  return normalizeAbsolute(joined);
}

} // namespace brn::bridge
