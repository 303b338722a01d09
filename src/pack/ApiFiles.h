#pragma once
// The files the packer writes for an application's author: web.d.ts, the
// TypeScript declarations of the page API, and api.md, its reference. Both
// come from the host's own page API table, so they describe exactly the API
// of the host this packer packs with.
#include <string>

namespace brn::pack {

inline constexpr const char* kTypesFileName = "web.d.ts";
inline constexpr const char* kReferenceFileName = "api.md";
inline constexpr const char* kSchemaFileName = "brennimar-project.schema.json";
inline constexpr const char* kSettingsFileName = "settings.md";

// What writing one of them did.
enum class ApiFileResult {
  Written,  // created, or replaced an earlier one this packer wrote
  Unchanged, // already there with this content
  Foreign,  // a file of that name not written by this packer is there; left alone
};

// Writes FOLDER/web.d.ts (FOLDER/api.md), making FOLDER when missing. A file
// of that name is replaced only when it is an earlier one of these files
// (its first line is theirs). Throws PackError when the folder or the file
// cannot be written.
ApiFileResult writeTypesFile(const std::string& folder);
ApiFileResult writeReferenceFile(const std::string& folder);
// FOLDER/brennimar-project.schema.json, the JSON Schema of project files that
// a project's "$schema" names, and FOLDER/settings.md, the reference of
// every setting; the same rules.
ApiFileResult writeSchemaFile(const std::string& folder);
ApiFileResult writeSettingsReferenceFile(const std::string& folder);

} // namespace brn::pack
