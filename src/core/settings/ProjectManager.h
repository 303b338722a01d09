#pragma once
// The owner of the settings record: loads it from the encrypted SETTINGS
// resource (host), converts it to and from its JSON form, and on the
// packaging side reads and writes the consolidated project file.
#include "settings/ProjectItem.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brn {

class TProjectManager {
public:
  // An empty project list and a record "New Project" / "1.0.0.0" / no GUID.
  TProjectManager();
  ~TProjectManager();
  TProjectManager(const TProjectManager&) = delete;
  TProjectManager& operator=(const TProjectManager&) = delete;

  // The settings in force; never null.
  TProjectItem& Current() { return *FCurrent; }
  const TProjectItem& Current() const { return *FCurrent; }
  void SetCurrent(std::unique_ptr<TProjectItem> item);

  // Packaging side: the project file in use. Empty in the host; when set,
  // "homePage" is read and written relative to its folder.
  const std::string& CurrentProjectPath() const { return FCurrentProjectPath; }
  void SetCurrentProjectPath(std::string path) { FCurrentProjectPath = std::move(path); }
  const std::string& ProjectsFolder() const { return FProjectsFolder; }
  void SetProjectsFolder(std::string folder) { FProjectsFolder = std::move(folder); }
  std::vector<std::unique_ptr<TProjectItem>>& Projects() { return FProjects; }

  // --- Settings resource --------------------------------------------------
  // Reads the RCDATA resource ResourceName of our own executable, decrypts
  // it with the built-in password and fills a new Current. True when
  // settings were loaded; Current is replaced in every case.
  bool LoadProjectFromResource(const std::string& ResourceName);
  // The same from another executable image (its resource and its password).
  bool LoadProjectFromResource(const std::string& ResourceName, const std::string& ImagePath);
  // The steps after decryption: a new Current filled from the plaintext.
  bool LoadProjectFromText(std::string_view Plaintext, const std::string& ResourceName);
  // Why the last load from a resource or text failed (empty after success).
  const std::string& LastLoadError() const { return FLastLoadError; }

  // Fills Project from root["project"]. True when it was read to the end.
  bool JSONToProject(const nlohmann::ordered_json& JSONObj, TProjectItem& Project);
  // The root object {"fileVersion": "2.0", "project": {...}}, every value a string.
  nlohmann::ordered_json ProjectToJSON(const TProjectItem& Project) const;
  // Completes a record that no JSON filled. Always true.
  bool LoadLegacyProjectFromResource(const std::vector<std::string>& Lines);

  // --- Project files (packaging side) -------------------------------------
  // The file exists and its first line, trimmed, is "{" or begins with "{\"".
  static bool IsJSONFormat(const std::string& FilePath);
  static bool IsJSONFirstLine(std::string_view FirstLine);
  bool LoadProjectFromPath(const std::string& ProjectPath);
  bool LoadConsolidatedProject(const std::string& ProjectPath);
  bool SaveCurrentProject();
  bool SaveCurrentProjectJSON();
  // The older "key=value" line form: ProjectsFolder/Project.web.
  bool LoadProject(const std::string& Project);

private:
  void ResetToNewProject(const char* version);

  std::vector<std::unique_ptr<TProjectItem>> FProjects;
  std::string FProjectsFolder;
  std::unique_ptr<TProjectItem> FCurrent;
  std::string FLastLoadError;
  std::string FCurrentProjectPath;
};

} // namespace brn
