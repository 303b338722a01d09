#pragma once
// Checks a project file's JSON against the settings description
// (SettingsSchema.h) before anything reads it: keys nobody reads (a typo
// passes silently otherwise), values of the wrong form, file entries with
// words the reader does not know, and files listed twice.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brn {

struct ProjectFinding {
  enum Severity { Warning, Error } severity;
  std::string text; // "\"window\" -> \"resizeable\": unknown setting; did you mean \"resizable\"?"
  std::string hint; // what to do, or empty
};

// `root` is the whole project file. Warnings for unknown keys, errors for
// everything a reader would misread; in the order they appear in the file.
std::vector<ProjectFinding> validateProjectJson(const nlohmann::ordered_json& root);

} // namespace brn
