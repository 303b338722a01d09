#pragma once
// The file name part of a path: what follows its last folder separator.
#include <string_view>

namespace brn::pathparts {

// For paths of this system: only '/' separates folders, since '\' is an
// ordinary character in a file name here. The part is a view into `path`;
// a path ending in '/' gives the empty part, one without '/' gives itself.
std::string_view fileNamePart(std::string_view path);

// For names that may come from Windows-style paths (a page's suggested
// download name, for example): '/' and '\' both separate folders. A drive
// prefix such as "C:" is only removed when a separator follows it.
std::string_view fileNamePartEitherSlash(std::string_view path);

} // namespace brn::pathparts
