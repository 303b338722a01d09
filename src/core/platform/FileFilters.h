#pragma once
// The page's file-type filter text: alternating descriptions and patterns
// separated by "|", for example "Text|*.txt;*.md|All Files|*.*".
#include "platform/DialogService.h"

#include <string_view>
#include <vector>

namespace brn::platform {

inline constexpr std::string_view kDefaultFileTypes = "All Files|*.*";

// Splits the text into filters. Patterns within a field are separated by
// ";"; blanks around them are dropped. "*.*" means every file, as it does
// in the filter texts pages are written with, and becomes "*" (which also
// matches names without a dot). A trailing description without a pattern
// field and pairs without any pattern are left out.
std::vector<FileFilter> parseFileTypes(std::string_view text);

} // namespace brn::platform
