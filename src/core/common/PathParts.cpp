#include "common/PathParts.h"

namespace brn::pathparts {

namespace {

std::string_view after(std::string_view path, std::size_t separator) {
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace

std::string_view fileNamePart(std::string_view path) { return after(path, path.rfind('/')); }

std::string_view fileNamePartEitherSlash(std::string_view path) { return after(path, path.find_last_of("/\\")); }

} // namespace brn::pathparts
