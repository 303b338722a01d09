#include "settings/DevelopmentDefaults.h"

#include "common/Text.h"

namespace brn {

namespace {

// True when the section holds the key with a value that is not empty.
bool sets(const nlohmann::ordered_json& root, const char* section, const char* key) {
  if (!root.is_object()) return false;
  const auto project = root.find("project");
  if (project == root.end() || !project->is_object()) return false;
  const auto part = project->find(section);
  if (part == project->end() || !part->is_object()) return false;
  const auto value = part->find(key);
  if (value == part->end() || value->is_null()) return false;
  return !(value->is_string() && text::trim(value->get<std::string>()).empty());
}

} // namespace

void applyDevelopmentDefaults(const nlohmann::ordered_json& projectFile, TProjectItem& settings) {
  if (!sets(projectFile, "advanced", "developer")) settings.Developer = "True";
}

} // namespace brn
