#pragma once
// Documents made from the settings description (SettingsSchema.h): the JSON
// Schema editors check a project file against, and the reference of every
// setting (docs/settings.md).
#include <string>

namespace brn::settingsschema {

// The JSON Schema (draft 07) of a project file, as indented text.
std::string projectJsonSchema();
// The Markdown reference of every setting and file entry member.
std::string settingsReference();

} // namespace brn::settingsschema
