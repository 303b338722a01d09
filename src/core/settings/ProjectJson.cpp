// The settings record's JSON form: JSONToProject and ProjectToJSON.
#include "settings/ProjectManager.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "settings/JsonText.h"
#include "settings/PathUtils.h"
#include "settings/SettingsSchema.h"

#include <stdexcept>

namespace brn {
namespace {

using Json = nlohmann::ordered_json;

// A value's text; missing and null give empty text.
std::string valueText(const Json& obj, const char* key) {
  // A key that is absent and a key holding null end the same way for the caller, as empty text.
  // Whatever scalarText throws is rethrown with the key in front, so the line JSONToProject logs
  // names the setting at fault.
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  try {
    return jsontext::scalarText(*it);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("\"") + key + "\": " + e.what());
  }
}

// Empty pieces are dropped, so a leading or doubled separator adds no part: "/work//app" split at
// "/" gives "work" and "app". After the last piece start becomes size + 1, which ends the loop.
std::vector<std::string> splitAt(const std::string& path, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t next = path.find(sep, start);
    if (next == std::string::npos) next = path.size();
    if (next > start) parts.push_back(path.substr(start, next - start));
    start = next + 1;
  }
  return parts;
}

// An absolute home page written relative to the project file's folder.
// POSIX paths split at "/" and compare exactly; Windows paths split at "\"
// and compare ignoring case. Paths on different drives (or of different
// kinds) stay absolute.
std::string homePageRelativeTo(const std::string& homePage, const std::string& projectPath) {
  // The caller must pass a non-empty, rooted home page, because its first character decides
  // between the POSIX and the Windows rules.
  const bool posix = homePage[0] == '/';
  const std::string home = posix ? TPathUtils::ExpandPath(homePage) : homePage;
  const std::string project =
      posix && !TPathUtils::IsRootedPath(projectPath) ? TPathUtils::ExpandPath(projectPath) : projectPath;
  // The first character is "/" or the drive letter, so one comparison covers both different drives
  // and a mix of path kinds.
  if (text::toLower(home.substr(0, 1)) != text::toLower(project.substr(0, 1))) return homePage;

  const char sep = posix ? '/' : '\\';
  const size_t homeCut = home.rfind(sep);
  const std::string fileName = home.substr(homeCut + 1);
  const auto homeParts = splitAt(home.substr(0, homeCut), sep);
  const size_t projectCut = project.rfind(sep);
  const auto projectParts =
      splitAt(projectCut == std::string::npos ? std::string() : project.substr(0, projectCut), sep);

  // Counts the leading folders both paths share. With home "/work/app/web/index.html" and project
  // "/work/app/build/demo.json" that is 2, so one ".." for "build" and then "web" give
  // "..\web\index.html".
  size_t common = 0;
  while (common < homeParts.size() && common < projectParts.size() &&
         (posix ? homeParts[common] == projectParts[common] : text::iequals(homeParts[common], projectParts[common])))
    ++common;

  std::string rel;
  for (size_t i = common; i < projectParts.size(); ++i) rel += rel.empty() ? ".." : "\\..";
  for (size_t i = common; i < homeParts.size(); ++i) rel += (rel.empty() ? "" : "\\") + homeParts[i];
  // The result uses backslashes on POSIX too; JSONToProject passes it through ToFileSystemPath
  // when reading it back. A page beside the project file is just its file name.
  return rel.empty() ? fileName : rel + "\\" + fileName;
}

} // namespace

bool TProjectManager::JSONToProject(const Json& JSONObj, TProjectItem& Project) {
  if (!JSONObj.is_object()) return false;
  const auto projectIt = JSONObj.find("project");
  if (projectIt == JSONObj.end()) return false;
  try {
    const Json& project = *projectIt;
    if (!project.is_object()) throw std::runtime_error("\"project\" is not an object");

    // These fields are assigned even when the key is absent, so a missing key replaces the
    // record's default with empty text. Fields written before a later failure keep their new
    // values although the result is false.
    for (const auto& f : settingsschema::projectFields()) Project.*f.property = valueText(project, f.key);

    // The packaging side keeps the home page as a full path while working.
    std::string& home = Project.HomePage;
    if (!FCurrentProjectPath.empty() && !home.empty() && !TPathUtils::IsRootedPath(home) && !IsWebAddress(home)) {
      const std::string folder = TPathUtils::ExtractFileDir(TPathUtils::ExpandPath(FCurrentProjectPath));
      home = TPathUtils::ExpandPath(folder + "/" + TPathUtils::ToFileSystemPath(home));
    }

    for (const auto& section : settingsschema::sections()) {
      const auto it = project.find(section.name);
      if (it == project.end()) continue; // absent: the properties keep their values
      if (!it->is_object()) throw std::runtime_error(std::string("\"") + section.name + "\" is not an object");
      for (const auto& f : section.fields) {
        std::string value = valueText(*it, f.key);
        // Inside a section that is present, a missing or empty field becomes empty text, except
        // for these two, which get a fixed value instead.
        if (value.empty() && f.property == &TProjectItem::AllowExternalDrop) value = "True";
        if (value.empty() && f.property == &TProjectItem::StartupBehavior) value = "0";
        Project.*f.property = std::move(value);
      }
    }
    return true;
  } catch (const std::exception& e) {
    debuglog::write(std::string("JSONToProject Error: ") + e.what());
    return false;
  }
}

Json TProjectManager::ProjectToJSON(const TProjectItem& Project) const {
  Json root = Json::object();
  root["fileVersion"] = "2.0";

  Json project = Json::object();
  for (const auto& f : settingsschema::projectFields()) {
    std::string value = Project.*f.property;
    // Undoes the expansion done in JSONToProject. With no project path set, or a page that is not
    // rooted, the value is written unchanged.
    if (f.property == &TProjectItem::HomePage && !FCurrentProjectPath.empty() && !value.empty() &&
        TPathUtils::IsRootedPath(value))
      value = homePageRelativeTo(value, FCurrentProjectPath);
    project[f.key] = std::move(value);
  }
  // Every section is written with all its fields, empty ones included, so reading the result back
  // replaces each of them. The ordered JSON type keeps the schema's order in the output.
  for (const auto& section : settingsschema::sections()) {
    Json obj = Json::object();
    for (const auto& f : section.fields) obj[f.key] = Project.*f.property;
    project[section.name] = std::move(obj);
  }
  root["project"] = std::move(project);
  return root;
}

} // namespace brn
