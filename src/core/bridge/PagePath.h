#pragma once
// Paths the page gives to file and folder commands. A relative path means
// a place below the executable's folder, never below the current directory.
#include <string>
#include <string_view>

namespace brn::bridge {

// Absolute when the path begins with "/"; otherwise it is appended to
// appFolder (an absolute folder). The result has "." and ".." segments and
// repeated slashes resolved lexically; the path need not exist.
// Throws std::invalid_argument for a path that is empty or blank after
// trimming, or that holds a NUL character.
std::string ResolvePagePath(std::string_view path, std::string_view appFolder);

} // namespace brn::bridge
