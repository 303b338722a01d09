#pragma once
// What a development run changes in the settings a packed program would
// carry: the developer tools are on unless the project file itself says
// "developer" ("advanced" section) with a value, "False" included. A
// packed program keeps the ordinary default (off).
#include "settings/ProjectItem.h"

#include <nlohmann/json.hpp>

namespace brn {

// `projectFile` is the project file's JSON as read (its root object).
void applyDevelopmentDefaults(const nlohmann::ordered_json& projectFile, TProjectItem& settings);

} // namespace brn
