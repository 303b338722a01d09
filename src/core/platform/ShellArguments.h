#pragma once
// Splits the page's parameter text for a program into an argument vector
// the way a shell would split words, but without any expansion: no
// variables, globs, command substitution or redirection.
#include <string>
#include <string_view>
#include <vector>

namespace brn::platform {

// Words are separated by unquoted white space. '...' keeps everything
// literally; "..." keeps everything but \" and \\, which stand for " and \;
// outside quotes a backslash takes the next character literally. An
// unterminated quote runs to the end of the text. "" and '' give an empty
// argument.
std::vector<std::string> splitArguments(std::string_view text);

} // namespace brn::platform
