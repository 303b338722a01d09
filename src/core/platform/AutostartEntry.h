#pragma once
// The desktop's start-with-session entry: an XDG autostart file
// (<folder>/<AppId>.desktop) that starts the executable when the user
// logs in.
#include <string>

namespace brn::platform {

// $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart.
std::string defaultAutostartFolder();

// The file's text: a desktop entry that runs `exePath` (quoted and escaped
// as desktop entries require) and shows `displayName`.
std::string autostartEntryText(const std::string& exePath, const std::string& displayName);

// The file name for an application identity, or empty when the identity
// cannot serve as one file name (empty, "." or "..", or holding "/").
std::string autostartFileName(const std::string& appId);

// Writes the entry (atomically, folder created). Throws std::runtime_error.
void writeAutostartEntry(const std::string& folder, const std::string& appId, const std::string& exePath,
                         const std::string& displayName);
// Removes the entry when present.
void removeAutostartEntry(const std::string& folder, const std::string& appId);

} // namespace brn::platform
