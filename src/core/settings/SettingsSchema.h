#pragma once
// The keys of the settings JSON and the record properties they carry, in
// the order the writer emits them.
#include "settings/ProjectItem.h"

#include <vector>

namespace brn::settingsschema {

struct Field {
  const char* key;
  std::string TProjectItem::*property;
};

struct Section {
  const char* name; // "window", "ui", "browser", "advanced", "compiler"
  std::vector<Field> fields;
};

// Keys directly in "project" ("homePage" included).
const std::vector<Field>& projectFields();
// The five section objects, in order.
const std::vector<Section>& sections();

} // namespace brn::settingsschema
