/*
 * Shares one registry store across the process and builds an application's per-user settings on
 * top of it.
 */
#include "services/UserHive.h"

#include "platform/AutostartEntry.h"
#include "settings/ProjectItem.h"
#include "startup/StartUp.h"

#include <QFileInfo>

namespace brn::host {

platform::RegistryStore& UserHive() {
  // Constructed once, on the first call; later calls return the same object.
  static platform::RegistryStore hive(platform::RegistryStore::defaultPath());
  return hive;
}

platform::PerUserSettings UserSettingsFor(const TProjectItem& settings) {
  const QString exe = ExecutablePath();
  std::string name = settings.WinTitle;
  // completeBaseName drops only the last suffix, so "app.v2.bin" gives "app.v2".
  if (name.empty()) name = QFileInfo(exe).completeBaseName().toStdString();
  return platform::PerUserSettings(UserHive(), settings.GUID, exe.toStdString(),
                                   platform::defaultAutostartFolder(), name);
}

} // namespace brn::host
