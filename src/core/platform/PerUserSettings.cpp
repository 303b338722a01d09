#include "platform/PerUserSettings.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "platform/AutostartEntry.h"

#include <array>

namespace brn::platform {

namespace {

constexpr std::array<std::string_view, 4> kEdgeNames = {"epLeft", "epTop", "epRight", "epBottom"};

void logFailure(std::string_view what, const std::exception& e) {
  debuglog::write(std::string(what) + ": " + e.what());
}

} // namespace

std::string EdgeToName(int edge) {
  if (edge < 0 || edge >= static_cast<int>(kEdgeNames.size())) return "epLeft";
  return std::string(kEdgeNames[static_cast<std::size_t>(edge)]);
}

TEdgePosition NameToEdge(std::string_view name) {
  for (std::size_t i = 0; i < kEdgeNames.size(); ++i)
    if (text::iequals(name, kEdgeNames[i])) return static_cast<TEdgePosition>(i);
  return TEdgePosition::epLeft;
}

PerUserSettings::PerUserSettings(RegistryStore& hive, std::string appId, std::string exePath,
                                 std::string autostartFolder, std::string displayName)
    : hive_(hive), appId_(std::move(appId)), exePath_(std::move(exePath)),
      autostartFolder_(std::move(autostartFolder)), displayName_(std::move(displayName)) {}

std::string PerUserSettings::UserSettingsKey() const { return "Software\\Quillacre\\MordavineBuilder\\" + appId_; }
std::string PerUserSettings::SettingsKey() const { return UserSettingsKey() + "\\Settings"; }
std::string PerUserSettings::FormPositionKey() const { return SettingsKey() + "\\FormPosition"; }

// A value of another type than expected reads as absent.
bool PerUserSettings::RegReadBool(std::string_view key, std::string_view name, bool def) {
  try {
    const auto v = hive_.readValue(key, name);
    if (v && v->type == RegType::Integer) return v->integer != 0;
  } catch (const std::exception& e) {
    logFailure("Reading a per-user value failed", e);
  }
  return def;
}

std::string PerUserSettings::RegReadString(std::string_view key, std::string_view name, std::string_view def) {
  try {
    const auto v = hive_.readValue(key, name);
    if (v && (v->type == RegType::String || v->type == RegType::ExpandString)) return v->text;
  } catch (const std::exception& e) {
    logFailure("Reading a per-user value failed", e);
  }
  return std::string(def);
}

std::int32_t PerUserSettings::RegReadInteger(std::string_view key, std::string_view name, std::int32_t def) {
  try {
    const auto v = hive_.readValue(key, name);
    if (v && v->type == RegType::Integer) return v->integer;
  } catch (const std::exception& e) {
    logFailure("Reading a per-user value failed", e);
  }
  return def;
}

void PerUserSettings::RegWriteBool(std::string_view key, std::string_view name, bool value) {
  RegWriteInteger(key, name, value ? 1 : 0);
}

void PerUserSettings::RegWriteString(std::string_view key, std::string_view name, std::string_view value) {
  try {
    hive_.writeString(key, name, value);
  } catch (const std::exception& e) {
    logFailure("Writing a per-user value failed", e);
  }
}

void PerUserSettings::RegWriteInteger(std::string_view key, std::string_view name, std::int32_t value) {
  try {
    hive_.writeInteger(key, name, value);
  } catch (const std::exception& e) {
    logFailure("Writing a per-user value failed", e);
  }
}

void PerUserSettings::AddToStartup() {
  // The Run key always exists on the system this layout comes from; here the
  // hive may be new, so it is created rather than skipped.
  RegWriteString(kRunKey, appId_, exePath_);
  try {
    writeAutostartEntry(autostartFolder_, appId_, exePath_, displayName_);
  } catch (const std::exception& e) {
    logFailure("Writing the autostart entry failed", e);
  }
}

void PerUserSettings::RemoveFromStartup() {
  try {
    hive_.deleteValue(kRunKey, appId_);
  } catch (const std::exception& e) {
    logFailure("Removing the Run value failed", e);
  }
  removeAutostartEntry(autostartFolder_, appId_);
}

std::string PerUserSettings::UserLanguage() { return RegReadString(SettingsKey(), "UserLanguage", ""); }

void PerUserSettings::SetUserLanguage(std::string_view language) {
  RegWriteString(SettingsKey(), "UserLanguage", language);
}

PerUserChoices PerUserSettings::LoadChoices(std::string_view startupBehavior, bool useTrayIcon) {
  const std::string key = SettingsKey();
  PerUserChoices c;
  c.UsePopOutFlag = RegReadBool(key, "UsePopOut", false);
  c.EdgePosition = NameToEdge(RegReadString(key, "popPos", "epTop"));

  switch (text::toIntDef(startupBehavior, 0)) {
  case 0:
    c.RunAtStartupMenu = RunAtStartupEntry::Hidden;
    c.AutoRunFlag = false;
    RemoveFromStartup();
    break;
  case 1:
  case 2:
    c.RunAtStartupMenu = RunAtStartupEntry::Shown;
    c.AutoRunFlag = RegReadBool(key, "AutoRunAtStartup", text::toIntDef(startupBehavior, 0) == 2);
    if (c.AutoRunFlag) AddToStartup();
    else RemoveFromStartup();
    break;
  case 3:
    c.RunAtStartupMenu = RunAtStartupEntry::Hidden;
    c.AutoRunFlag = true;
    AddToStartup();
    break;
  default:
    c.RunAtStartupMenu = RunAtStartupEntry::AsDesigned;
    c.AutoRunFlag = false;
    break;
  }

  if (useTrayIcon) {
    c.MinToTrayFlag = RegReadBool(key, "MinToTray", false);
    c.StartMinFlag = RegReadBool(key, "StartMin", false);
  }
  c.StartMaxFlag = RegReadBool(key, "StartMax", false);
  return c;
}

void PerUserSettings::SaveChoices(const PerUserChoices& c) {
  const std::string key = SettingsKey();
  RegWriteBool(key, "UsePopOut", c.UsePopOutFlag);
  RegWriteString(key, "popPos", EdgeToName(c.EdgePosition));
  RegWriteBool(key, "AutoRunAtStartup", c.AutoRunFlag);
  RegWriteBool(key, "MinToTray", c.MinToTrayFlag);
  RegWriteBool(key, "StartMin", c.StartMinFlag);
  RegWriteBool(key, "StartMax", c.StartMaxFlag);
}

FormRect PerUserSettings::ReadFormPosition(const FormRect& current, bool readSize) {
  const std::string key = FormPositionKey();
  FormRect r = current;
  r.Left = RegReadInteger(key, "Left", current.Left);
  r.Top = RegReadInteger(key, "Top", current.Top);
  if (readSize) {
    r.Width = RegReadInteger(key, "Width", current.Width);
    r.Height = RegReadInteger(key, "Height", current.Height);
  }
  return r;
}

void PerUserSettings::SaveFormPosition(const FormRect& rect) {
  const std::string key = FormPositionKey();
  RegWriteInteger(key, "Left", rect.Left);
  RegWriteInteger(key, "Top", rect.Top);
  RegWriteInteger(key, "Width", rect.Width);
  RegWriteInteger(key, "Height", rect.Height);
}

} // namespace brn::platform
