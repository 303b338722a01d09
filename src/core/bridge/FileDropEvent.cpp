/*
 * Builds the script that hands dropped paths to the page's hook; the hook is looked up when the
 * script runs, so one the page sets late is still found.
 */
#include "bridge/FileDropEvent.h"

#include "bridge/ScriptEscape.h"

namespace brn::bridge {

std::string FileDropArrayLiteral(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) out += ",";
    out += "\"" + EscapeForScript(paths[i]) + "\"";
  }
  return out + "]";
}

std::string FileDropEventScript(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  return "if (window.web && window.web.events &&     typeof window.web.events.onFileDrop === \"function\") {  "
         "window.web.events.onFileDrop(" +
         FileDropArrayLiteral(paths) + ");}";
}

} // namespace brn::bridge
