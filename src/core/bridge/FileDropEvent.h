#pragma once
// The page event for files dropped on the main browser while the host, not
// the browser, takes drops: one call of window.web.events.onFileDrop with an
// array of the dropped files' full paths, when the page has set a function.
#include <string>
#include <vector>

namespace brn::bridge {

// The array literal of the paths: ["a","b"], each path escaped as every text
// between double quotes in an event script is (EscapeForScript), so a path
// with backslashes, quotes or line breaks arrives unchanged.
std::string FileDropArrayLiteral(const std::vector<std::string>& paths);

// The script run in the page; empty when there are no paths (nothing is
// raised then).
std::string FileDropEventScript(const std::vector<std::string>& paths);

} // namespace brn::bridge
