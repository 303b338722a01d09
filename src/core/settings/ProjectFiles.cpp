// The packaging side's project file operations of TProjectManager.
#include "settings/ProjectManager.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "settings/PathUtils.h"
#include "settings/ProjectData.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace brn {
namespace {

using Json = nlohmann::ordered_json;

// Answers false, without throwing, for a missing path, a folder or a path that cannot be examined.
bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

const char* boolText(bool b) { return b ? "True" : "False"; }

} // namespace

// Judges a file by its first line alone and leaves the decision to IsJSONFirstLine. JSON written
// without line breaks is read to its end, and a file that starts with a line break is judged by an
// empty line.
bool TProjectManager::IsJSONFormat(const std::string& FilePath) {
  if (!isRegularFile(FilePath)) return false;
  std::ifstream in(FilePath, std::ios::binary);
  if (!in) return false;
  std::string line;
  char c;
  while (in.get(c) && c != '\n' && c != '\r') line += c;
  // A byte-order mark would otherwise stand before the first visible character and spoil the test.
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return IsJSONFirstLine(line);
}

// Adds a check and log lines around LoadConsolidatedProject, whose result it passes on unchanged.
bool TProjectManager::LoadProjectFromPath(const std::string& ProjectPath) {
  debuglog::write("LoadProjectFromPath: Validating file exists: " + ProjectPath);
  if (!isRegularFile(ProjectPath)) {
    debuglog::write("LoadProjectFromPath: File validation failed - file does not exist");
    return false;
  }
  debuglog::write("LoadProjectFromPath: File validated, delegating to consolidated loader");
  const bool ok = LoadConsolidatedProject(ProjectPath);
  debuglog::write(std::string("LoadProjectFromPath: Consolidated loader completed with result: ") + boolText(ok));
  return ok;
}

bool TProjectManager::LoadConsolidatedProject(const std::string& ProjectPath) {
  debuglog::write("LoadConsolidatedProject: Converting consolidated data to ProjectManager format: " + ProjectPath);
  if (!isRegularFile(ProjectPath)) {
    debuglog::write("LoadConsolidatedProject: File validation failed");
    return false;
  }
  debuglog::write("LoadConsolidatedProject: Reading consolidated file data");
  TProjectData data;
  // No error string is passed, so the caller learns only that the load failed; the current project
  // has not been touched at this point.
  if (!data.LoadFromFile(ProjectPath)) {
    debuglog::write("LoadConsolidatedProject: File data reading failed");
    return false;
  }
  debuglog::write("LoadConsolidatedProject: File data read successfully, converting to internal format");
  const std::string fullPath = TPathUtils::ExpandPath(ProjectPath);
  FCurrent = std::make_unique<TProjectItem>(TPathUtils::ExtractBaseName(ProjectPath), "Version: 1.00", "");
  FCurrentProjectPath = fullPath;
  // Set before the conversion because the item's derived paths, such as its root and output file,
  // are worked out from ProjectFilePath.
  FCurrent->ProjectFilePath = fullPath;

  // True for a file that parsed but has no "project" object, since Project then keeps its initial
  // null.
  if (!data.Project.is_object()) {
    debuglog::write("LoadConsolidatedProject: ProjectJSON is nil");
    return false;
  }
  debuglog::write("LoadConsolidatedProject: Converting project JSON to internal TProjectItem");
  // JSONToProject expects the settings under a "project" member, the same shape ProjectToJSON
  // returns when saving, so the bare object is wrapped again.
  Json root = Json::object();
  root["project"] = data.Project;
  debuglog::write("LoadConsolidatedProject: Executing JSON-to-object conversion");
  if (!JSONToProject(root, *FCurrent)) {
    debuglog::write("LoadConsolidatedProject: JSON-to-object conversion failed");
    return false;
  }
  debuglog::write("LoadConsolidatedProject: JSON-to-object conversion completed successfully");
  return true;
}

bool TProjectManager::SaveCurrentProject() {
  debuglog::write("Calling SaveCurrentProjectJSON from SaveCurrentProject");
  const bool ok = SaveCurrentProjectJSON();
  debuglog::write(std::string("Finished SaveCurrentProjectJSON from SaveCurrentProject RESULT=") + boolText(ok));
  return ok;
}

// Merges the current item into the data already on disk and writes the result. The title and GUID
// are filled in before the path is checked, so they stay set on the item even when there is no
// path and the save returns false.
bool TProjectManager::SaveCurrentProjectJSON() {
  if (!FCurrent) return false;
  TProjectItem& item = *FCurrent;
  if (item.AppTitle.empty()) item.AppTitle = "Untitled Project";
  if (item.GUID.empty()) item.GUID = text::newGuid();
  if (FCurrentProjectPath.empty()) return false;

  // The output takes the ".web" extension whatever the project was opened as, so target can differ
  // from the current path even without a Save As.
  const std::string target = TPathUtils::ChangeFileExt(FCurrentProjectPath, ".web");

  // Start from the file's own data so that its file list survives.
  TProjectData data;
  // An existing target wins over the file the project was opened from: its list is the one kept.
  // The old path is consulted only when the target does not exist yet.
  if (isRegularFile(target)) {
    if (data.LoadFromFile(target)) {
      debuglog::write("SaveCurrentProjectJSON: Loaded existing data, preserving file management with " +
                      std::to_string(data.FileManagement.Files.size()) + " files");
    } else {
      debuglog::write("SaveCurrentProjectJSON: Failed to load existing data, creating new");
      data = TProjectData();
    }
  } else if (!item.ProjectFilePath.empty() && isRegularFile(item.ProjectFilePath) &&
             TPathUtils::ExpandPath(item.ProjectFilePath) != TPathUtils::ExpandPath(target)) {
    // Save As: the file list comes from the file the project was opened from.
    if (data.LoadFromFile(item.ProjectFilePath)) {
      debuglog::write("SaveCurrentProjectJSON: Save As - loaded file management from old path: " +
                      item.ProjectFilePath + " with " + std::to_string(data.FileManagement.Files.size()) + " files");
    } else {
      debuglog::write("SaveCurrentProjectJSON: Save As - failed to load from old path, creating new");
      data = TProjectData();
    }
  } else {
    debuglog::write("SaveCurrentProjectJSON: No existing file, creating new project data");
  }

  data.FileVersion = "3.0";
  // The settings are replaced as a whole by the item's, while the file list, its creation time,
  // its project name and the "$schema" reference remain as loaded.
  data.Project = ProjectToJSON(item)["project"];
  data.FileManagement.Version = item.Version;
  data.FileManagement.Author = item.Author;
  data.FileManagement.Modified = nowLocal();

  if (data.SaveToFile(target)) {
    // Both paths move to the target only after the write succeeded, so after a failed Save As the
    // project still belongs to its old file.
    FCurrentProjectPath = target;
    item.ProjectFilePath = target;
    debuglog::write("SaveCurrentProjectJSON: Saved consolidated format to " + target);
    return true;
  }
  debuglog::write("SaveCurrentProjectJSON: Failed to save consolidated format to " + target);
  return false;
}

// Reads a project from the projects folder as lines of "key=value" text, not as JSON, and matches
// the keys against TProjectItem::Properties(). Everything goes into a new item first, so an early
// return leaves the current project alone.
bool TProjectManager::LoadProject(const std::string& Project) {
  if (FProjectsFolder.empty()) return false;
  const std::string path = TPathUtils::ExpandPath(FProjectsFolder + "/" + Project + ".web");
  if (!isRegularFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string content = buf.str();
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);

  auto item = std::make_unique<TProjectItem>(Project, "1.0.0.0", "");
  bool inPackageBlock = false;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string t = text::trim(line);
    // The length is tested first because front() and back() must not be called on an empty line.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      // "[Package:...]" opens a block of packing options, any other header closes it.
      inPackageBlock = text::istartsWith(t.substr(1), "Package:");
      continue;
    }
    if (inPackageBlock) continue;
    // Splits at the first "=" only, so "BrowserArgs=--lang=en" gives the value "--lang=en". Lines
    // without one are passed over.
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text::trim(t.substr(0, eq));
    const std::string value = text::trim(t.substr(eq + 1));
    // An older spelling of the key: the table below lists the title only as AppTitle.
    if (text::iequals(key, "AppProject")) key = "AppTitle";
    // These paths follow from where the file lies now, so stored values are ignored.
    if (text::iequals(key, "ProjectRoot") || text::iequals(key, "SourceZipFile") ||
        text::iequals(key, "OutputExeFile") || text::iequals(key, "ProjectFilePath"))
      continue;
    // A key given twice keeps its last value, and one that is not in the table is dropped
    // silently.
    for (const auto& p : TProjectItem::Properties()) {
      if (text::iequals(key, p.name)) {
        (*item).*p.member = value;
        break;
      }
    }
  }
  // The item was built with an empty GUID, so a file without one gets a new one here. ContentHash
  // and Style already have values from the constructor and are empty only if the file blanks them.
  if (item->GUID.empty()) item->GUID = text::newGuid();
  if (item->ContentHash.empty()) item->ContentHash = text::newGuid();
  if (item->Style.empty()) item->Style = "Charcoal Dark Slate";
  // Has to follow the loop, since the file may have replaced the title the item was constructed
  // with.
  item->Name = item->AppTitle;
  item->Value = 1;
  item->ProjectFilePath = path;
  FCurrent = std::move(item);
  FCurrentProjectPath = path;
  return true;
}

} // namespace brn
