#pragma once
// What a user changes for themselves (language, popout mode and edge, tray
// and start-up choices, window position and size, start with the session),
// kept per user and per packaged application in the registry hive under
// "Software\Quillacre\MordavineBuilder\" + AppId. Reads give the default
// for an absent value (and for one of another type); writes that the hive
// refuses are skipped. Neither ever raises an error.
#include "platform/RegistryStore.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brn::platform {

// The edge of the popout mode, numbered 0 to 3 in this order.
enum class TEdgePosition { epLeft, epTop, epRight, epBottom };

// "epLeft", "epTop", "epRight", "epBottom"; anything out of range → "epLeft".
std::string EdgeToName(int edge);
inline std::string EdgeToName(TEdgePosition edge) { return EdgeToName(static_cast<int>(edge)); }
// The four names ignoring case; any other text → epLeft.
TEdgePosition NameToEdge(std::string_view name);

// The start-with-session menu entry ("Run at Windows Startup") by StartupBehavior.
enum class RunAtStartupEntry {
  Hidden,
  Shown,     // shown, checked as AutoRunFlag
  AsDesigned // left as designed: shown, unchecked
};

// The per-user flags as the main window holds them while it runs.
struct PerUserChoices {
  bool UsePopOutFlag = false;
  TEdgePosition EdgePosition = TEdgePosition::epTop;
  bool AutoRunFlag = false;
  bool MinToTrayFlag = false;
  bool StartMinFlag = false;
  bool StartMaxFlag = false;
  RunAtStartupEntry RunAtStartupMenu = RunAtStartupEntry::AsDesigned;
};

// The outer window rectangle as saved under "FormPosition".
struct FormRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

class PerUserSettings {
public:
  // `autostartFolder` holds the desktop's start-with-session entries;
  // `displayName` names the application in it.
  PerUserSettings(RegistryStore& hive, std::string appId, std::string exePath, std::string autostartFolder,
                  std::string displayName);

  static constexpr std::string_view kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  // "Software\Quillacre\MordavineBuilder\" + AppId, and its two subkeys.
  std::string UserSettingsKey() const;
  std::string SettingsKey() const;
  std::string FormPositionKey() const;

  bool RegReadBool(std::string_view key, std::string_view name, bool def);
  std::string RegReadString(std::string_view key, std::string_view name, std::string_view def);
  std::int32_t RegReadInteger(std::string_view key, std::string_view name, std::int32_t def);
  void RegWriteBool(std::string_view key, std::string_view name, bool value);
  void RegWriteString(std::string_view key, std::string_view name, std::string_view value);
  void RegWriteInteger(std::string_view key, std::string_view name, std::int32_t value);

  // The Run value AppId = executable path, plus the desktop's autostart entry.
  void AddToStartup();
  void RemoveFromStartup();

  // "UserLanguage": empty when absent.
  std::string UserLanguage();
  void SetUserLanguage(std::string_view language);

  // Reads the flags at construction and applies the start-with-session rule
  // of `startupBehavior` (the setting's text; 0 when empty or not a number).
  // The tray flags are read only when `useTrayIcon`.
  PerUserChoices LoadChoices(std::string_view startupBehavior, bool useTrayIcon);
  // Writes the six flags (on the real close).
  void SaveChoices(const PerUserChoices& choices);

  // The saved rectangle; each absent value keeps `current`'s. Width and
  // Height are read only when `readSize`.
  FormRect ReadFormPosition(const FormRect& current, bool readSize);
  void SaveFormPosition(const FormRect& rect);

private:
  RegistryStore& hive_;
  std::string appId_, exePath_, autostartFolder_, displayName_;
};

} // namespace brn::platform
