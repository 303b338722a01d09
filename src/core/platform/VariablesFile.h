#pragma once
// The variables file: UTF-8 with a byte order mark, CR LF after every line:
//
//   # MordavineBuilder Variables File
//   # Generated: <local date and time>
//   # Variable Count: <n>
//   <empty line>
//   name=value            (one line per variable)
//
// Reading is lenient: any byte order mark, CR LF / CR / LF, blank and
// comment lines anywhere, malformed lines skipped.
#include "platform/VariablesStore.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brn::platform {

// The local date and time in the user's locale (short date, long time).
std::string localDateTimeText(std::time_t when);

// The file's bytes for the store, stamped with `generated`.
std::string formatVariablesFile(const VariablesStore& store, std::string_view generated);

// The name/value pairs of a file's bytes, in file order (duplicates kept).
std::vector<std::pair<std::string, std::string>> parseVariablesFile(std::string_view bytes);

// Writes the file (replacing it atomically, folders created), readable by the
// user only (a new file 0600; an existing one loses group and other bits);
// returns the count.
std::size_t saveVariablesFile(const VariablesStore& store, const std::string& path);
// Merges the file into the store; returns how many lines set a variable.
std::size_t loadVariablesFile(VariablesStore& store, const std::string& path);

} // namespace brn::platform
