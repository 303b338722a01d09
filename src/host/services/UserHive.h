#pragma once
// The current user's registry hive for this process, and the per-user
// settings of the packaged application on top of it.
#include "platform/PerUserSettings.h"
#include "platform/RegistryStore.h"

namespace brn {
class TProjectItem;
}

namespace brn::host {

// The process-wide hive at its default place; opened on first use.
platform::RegistryStore& UserHive();

// The per-user values of the application whose settings are `settings`
// (its GUID names the key; its window title names the autostart entry).
platform::PerUserSettings UserSettingsFor(const TProjectItem& settings);

} // namespace brn::host
