/*
 * Checks the JSON form of a project against the settings schema and returns a list of findings for
 * the user, leaving the JSON untouched. One Checker walks the root, then the "project" object,
 * then the "fileManagement" object, and collects findings in the order they are met. Keys that are
 * not known become warnings, often with a suggested spelling; values that do not fit become
 * errors, or warnings where the program has a rule for other values. Only keys that are present
 * are looked at, so leaving a setting out is never reported.
 */
#include "settings/ProjectValidation.h"

#include "common/Text.h"
#include "settings/JsonText.h"
#include "settings/ProjectData.h"
#include "settings/SettingsSchema.h"

#include <algorithm>

namespace brn {
namespace {

using Json = nlohmann::ordered_json;
using namespace settingsschema;

const char* const kSettingsDoc = "see docs/settings.md for every setting and its values";

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// "\"window\" -> \"width\"".
std::string pathOf(const std::vector<std::string>& parts) {
  // A part starting with "[" is a list index: it stays unquoted and loses the arrow before it. The
  // parts "fileManagement", "files", "[2] (a.js)" and "size" read as "fileManagement" ->
  // "files"[2] (a.js) -> "size".
  std::string s;
  for (const auto& p : parts) s += (s.empty() ? "" : " -> ") + (!p.empty() && p.front() == '[' ? p : quoted(p));
  return text::replaceAll(s, " -> [", "[");
}

// Gives the value in its JSON spelling, so a text keeps its quotes and "5" can be told from 5 in a
// message. Anything over 60 bytes is cut to 57 plus "...", which makes 60 again.
std::string shown(const Json& value) {
  std::string s = value.dump();
  if (s.size() > 60) s = s.substr(0, 57) + "...";
  return s;
}

// The last return is reached by elimination: once the other JSON kinds are ruled out, a parsed
// value can only be a number.
const char* kindOf(const Json& v) {
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  if (v.is_string()) return "a text";
  if (v.is_boolean()) return "true/false";
  if (v.is_null()) return "null";
  return "a number";
}

class Checker {
public:
  std::vector<ProjectFinding> findings;

  // A close match among the candidates wins over qualifiedHint, which is used only when there is
  // none. The hint arrives already quoted, since it may be a whole path such as "window" ->
  // "width". The pointer to the settings document is added only when neither gives a suggestion.
  void warnUnknown(const std::vector<std::string>& where, const std::string& key,
                   const std::vector<std::string>& candidates, const std::string& qualifiedHint = {}) {
    std::vector<std::string> at = where;
    at.push_back(key);
    std::string text = pathOf(at) + ": unknown setting, ignored";
    const std::string near = closestKey(key, candidates);
    if (!near.empty()) text += "; did you mean " + quoted(near) + "?";
    else if (!qualifiedHint.empty()) text += "; did you mean " + qualifiedHint + "?";
    findings.push_back({ProjectFinding::Warning, text, near.empty() && qualifiedHint.empty() ? kSettingsDoc : ""});
  }
  void error(const std::vector<std::string>& at, const std::string& what, const std::string& hint) {
    findings.push_back({ProjectFinding::Error, pathOf(at) + ": " + what, hint});
  }

  // One setting's value against its description.
  void checkValue(const std::vector<std::string>& at, const Field& field, const Json& value) {
    const std::string allowed = allowedText(field);
    // Lists and objects are turned away first, so that scalarText below is only given a single
    // value.
    if (value.is_structured()) {
      error(at, "must be " + allowed + ", not " + kindOf(value), kSettingsDoc);
      return;
    }
    std::string valueText = jsontext::scalarText(value);
    // The home page is judged by where it points and not by a set of allowed values, so it leaves
    // before the general tests.
    if (field.kind == Kind::Text && field.property == &TProjectItem::HomePage) {
      checkHomePage(at, valueText);
      return;
    }
    // A JSON number is a text of digits for the reader, but true/false only
    // stands for a flag.
    const bool wrongJsonType = value.is_boolean() && field.kind != Kind::Flag && field.kind != Kind::Text;
    // For a field whose other values still have a meaning, an unusual value is only a warning. A
    // bare true or false on a field that is neither flag nor text skips this branch and becomes an
    // error below.
    if (!wrongJsonType && field.anyValueHasMeaning && !allows(field, valueText)) {
      findings.push_back({ProjectFinding::Warning,
                          pathOf(at) + ": " + shown(value) + " is not one of the usual values (" + allowed +
                              "); the program takes it by its rule for other values",
                          kSettingsDoc});
      return;
    }
    if (wrongJsonType || !allows(field, valueText))
      error(at, shown(value) + " is not allowed: the value must be " + allowed, kSettingsDoc);
  }

  // An empty page and a web address pass. Anything else must be a relative path without a ".."
  // part.
  void checkHomePage(const std::vector<std::string>& at, const std::string& home) {
    if (home.empty() || IsWebAddress(home)) return;
    const std::string slashed = text::replaceAll(home, "\\", "/");
    // With the slashes unified, this catches "/x", "\x" and a drive form such as "C:x" or "C:\x".
    const bool rooted = slashed.front() == '/' || (slashed.size() > 1 && slashed[1] == ':');
    bool climbs = false;
    // Looks at each part between slashes, so only a part that is exactly ".." counts and a name
    // like "..data" does not. "web\..\a.html" has the parts "web", ".." and "a.html" and is
    // refused, even though it would end up inside the folder.
    for (size_t pos = 0; pos <= slashed.size();) {
      const size_t next = std::min(slashed.find('/', pos), slashed.size());
      if (slashed.compare(pos, next - pos, "..") == 0 && next - pos == 2) climbs = true;
      pos = next + 1;
    }
    if (rooted || climbs)
      error(at, quoted(home) + " is not a page below the project's folder",
            "give the page's path relative to the folder of the project file, e.g. \"index.html\" or "
            "\"web\\\\viewer.html\"");
  }

  void checkProject(const Json& project) {
    // Field and section names go into one candidate list, because a misspelled key directly under
    // "project" could have been meant as either.
    std::vector<std::string> topKeys, allQualified;
    for (const auto& f : projectFields()) topKeys.push_back(f.key);
    for (const auto& s : sections()) topKeys.push_back(s.name);

    for (auto it = project.begin(); it != project.end(); ++it) {
      const std::string& key = it.key();
      // Lookup order matters here: redundant keys are passed over silently, then plain fields are
      // tried, then sections, and only what is left is reported as unknown.
      if (IsRedundantProjectKey(key)) continue;
      if (const Field* f = findField(projectFields(), key)) {
        checkValue({"project", key}, *f, it.value());
        continue;
      }
      const Section* section = findSection(key);
      if (!section) {
        // A section's key put at the top ("width" beside "window").
        std::string inSection;
        // The comparison ignores case, unlike findField, because it only builds a suggestion. If
        // several sections have such a key, the last one is suggested.
        for (const auto& s : sections())
          for (const auto& f : s.fields)
            if (text::iequals(f.key, key)) inSection = quoted(s.name) + " -> " + quoted(f.key);
        warnUnknown({"project"}, key, topKeys, inSection);
        continue;
      }
      if (!it->is_object()) {
        // Numbers in "project" arrive as their text: name the value itself.
        error({"project", key},
              "must be an object: {...}, not " + (it->is_structured() ? std::string(kindOf(*it)) : jsontext::scalarText(*it)),
              kSettingsDoc);
        continue;
      }
      // Suggestions for a key inside a section come from that section's own fields only.
      std::vector<std::string> names;
      for (const auto& f : section->fields) names.push_back(f.key);
      for (auto member = it->begin(); member != it->end(); ++member) {
        if (const Field* f = findField(section->fields, member.key()))
          checkValue({"project", key, member.key()}, *f, member.value());
        else
          warnUnknown({"project", key}, member.key(), names);
      }
    }
  }

  void checkFiles(const Json& management) {
    static const std::vector<std::string> managementKeys = {"created", "modified", "version", "author",
                                                            "projectName", "files"};
    for (auto it = management.begin(); it != management.end(); ++it) {
      const std::string& key = it.key();
      // These three keys are accepted without a finding. They are kept out of managementKeys so
      // that they are not offered as a suggestion for a misspelled key.
      if (key == "projectRoot" || key == "outputPath" || key == "sourceZipFile") continue;
      if (std::find(managementKeys.begin(), managementKeys.end(), key) == managementKeys.end())
        warnUnknown({"fileManagement"}, key, managementKeys);
    }
    // A missing "files" list is allowed. Once it is there it must be a list, since the loop below
    // goes through it by position.
    const auto files = management.find("files");
    if (files == management.end()) return;
    if (!files->is_array()) {
      error({"fileManagement", "files"}, "must be a list of file entries [{\"relativePath\": ...}, ...], not " +
                                             std::string(kindOf(*files)) + " (" + shown(*files) + ")",
            "write \"files\": [] and run `brennimar-pack --update` on the project to list the folder's files");
      return;
    }
    std::vector<std::string> fieldNames;
    for (const auto& f : fileFields()) fieldNames.push_back(f.key);
    std::vector<std::pair<std::string, size_t>> seen; // folded path, entry number
    for (size_t i = 0; i < files->size(); ++i) {
      const Json& entry = (*files)[i];
      // Entries are numbered from 1 in messages, so the first entry is "[1]".
      const std::string index = "[" + std::to_string(i + 1) + "]";
      if (!entry.is_object()) {
        error({"fileManagement", "files", index}, "must be an object {\"relativePath\": ...}, not " +
                                                      std::string(kindOf(entry)),
              "");
        continue;
      }
      // The type is tested before the text is taken out, as get would throw on another kind. A
      // missing path and one that is not a text both give an empty rel, and the label is then the
      // index alone.
      const std::string rel = entry.contains("relativePath") && entry["relativePath"].is_string()
                                  ? entry["relativePath"].get<std::string>()
                                  : std::string();
      const std::string label = rel.empty() ? index : index + " (" + rel + ")";
      for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        // Accepted without a check or a finding.
        if (key == "fullPath") continue;
        const auto field = std::find_if(fileFields().begin(), fileFields().end(),
                                        [&](const FileField& f) { return key == f.key; });
        if (field == fileFields().end()) {
          warnUnknown({"fileManagement", "files", label}, key, fieldNames);
          continue;
        }
        checkFileValue({"fileManagement", "files", label, key}, *field, it.value());
      }
      if (rel.empty()) continue; // packing names an entry without a path
      // Slash direction and letter case are folded away, so "JS/App.js" and "js\app.js" count as
      // the same file.
      const std::string folded = text::toLower(text::replaceAll(rel, "/", "\\"));
      // Only the first entry for a path is remembered, so a third copy is also reported against
      // the first one.
      const auto before = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == folded; });
      if (before != seen.end())
        error({"fileManagement", "files", label},
              "lists the same file as entry [" + std::to_string(before->second) + "]",
              "remove one of the two entries (keep the one with the settings you want)");
      else
        seen.emplace_back(folded, i + 1);
    }
  }

  // Called only for keys the entry has. Null is accepted for a text or a count, but not for a flag
  // or a choice.
  void checkFileValue(const std::vector<std::string>& at, const FileField& field, const Json& value) {
    switch (field.form) {
    case FileField::Text:
      if (!value.is_string() && !value.is_null())
        error(at, "must be a text, not " + std::string(kindOf(value)), "");
      return;
    case FileField::Count:
      // The value must still be a JSON number here: "12" in quotes and 1.5 are both refused, while
      // a negative whole number passes.
      if (!value.is_number_integer() && !value.is_null())
        error(at, shown(value) + " is not allowed: the value must be a whole number", "");
      return;
    case FileField::Flag:
      // The reader takes only JSON true/false; "yes" would read as false.
      if (!value.is_boolean())
        error(at, shown(value) + " is not allowed: the value must be true or false (without quotes)", "");
      return;
    case FileField::Choice: {
      // The string test must come first, because get<std::string>() throws on any other kind.
      // Words are compared ignoring case.
      const bool known = value.is_string() &&
                         std::any_of(field.words.begin(), field.words.end(),
                                     [&](const char* w) { return text::iequals(value.get<std::string>(), w); });
      if (!known) {
        std::string words;
        for (size_t i = 0; i < field.words.size(); ++i) words += std::string(i ? ", " : "") + quoted(field.words[i]);
        error(at, shown(value) + " is not allowed: the value must be one of " + words, "");
      }
      return;
    }
    }
  }

private:
  // Keys match exactly, case included, so "Width" does not find "width" and ends as an unknown
  // setting. The result points into the list passed in, which must outlive it; null means no
  // match.
  static const Field* findField(const std::vector<Field>& fields, const std::string& key) {
    for (const auto& f : fields)
      if (key == f.key) return &f;
    return nullptr;
  }
  static const Section* findSection(const std::string& key) {
    for (const auto& s : sections())
      if (key == s.name) return &s;
    return nullptr;
  }
};

} // namespace

std::vector<ProjectFinding> validateProjectJson(const Json& root) {
  Checker c;
  // Without an object there are no keys to walk, so the list comes back empty.
  if (!root.is_object()) return c.findings;
  static const std::vector<std::string> rootKeys = {"$schema", "fileVersion", "project", "fileManagement"};
  for (auto it = root.begin(); it != root.end(); ++it)
    if (std::find(rootKeys.begin(), rootKeys.end(), it.key()) == rootKeys.end())
      c.warnUnknown({}, it.key(), rootKeys);
  if (const auto project = root.find("project"); project != root.end() && project->is_object())
    c.checkProject(*project);
  // Checked apart from "project", so problems in one part do not hide those in the other.
  if (const auto management = root.find("fileManagement"); management != root.end()) {
    if (management->is_object()) c.checkFiles(*management);
    else c.error({"fileManagement"}, "must be an object {\"files\": [...]}, not " + std::string(kindOf(*management)),
                 "");
  }
  return c.findings;
}

} // namespace brn
