#include "platform/AutostartEntry.h"

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"

#include <cstdlib>
#include <unistd.h>

namespace brn::platform {

namespace {

// A desktop-entry string value: no line breaks, backslashes doubled.
std::string entryValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// One argument of the Exec key: double-quoted with ", `, $ and \ escaped,
// and "%" doubled so it is not taken for a field code.
std::string execArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

} // namespace

std::string defaultAutostartFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/autostart";
}

std::string autostartEntryText(const std::string& exePath, const std::string& displayName) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + entryValue(displayName) + "\n";
  text += "Exec=" + entryValue(execArgument(exePath)) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

std::string autostartFileName(const std::string& appId) {
  if (appId.empty() || appId == "." || appId == ".." || appId.find('/') != std::string::npos ||
      appId.find('\0') != std::string::npos)
    return {};
  return appId + ".desktop";
}

void writeAutostartEntry(const std::string& folder, const std::string& appId, const std::string& exePath,
                         const std::string& displayName) {
  const std::string name = autostartFileName(appId);
  if (name.empty()) return;
  createFolders(folder);
  writeFileAtomically(folder + "/" + name, autostartEntryText(exePath, displayName));
}

void removeAutostartEntry(const std::string& folder, const std::string& appId) {
  const std::string name = autostartFileName(appId);
  if (!name.empty()) ::unlink((folder + "/" + name).c_str());
}

} // namespace brn::platform
