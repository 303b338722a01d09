#include "platform/AutostartEntry.h"

#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/FileOps.h"

#include <cstdlib>
#include <unistd.h>

namespace brn::platform {

std::string defaultAutostartFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/autostart";
}

std::string autostartEntryText(const std::string& exePath, const std::string& displayName) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + desktopEntryString(displayName) + "\n";
  text += "Exec=" + desktopEntryString(desktopExecArgument(exePath)) + "\n";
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
