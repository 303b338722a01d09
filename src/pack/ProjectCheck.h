#pragma once
// The checks that turn the mistakes a person makes in a project into a
// PackError naming the file, what is wrong and what to do, before anything
// is written.
#include "Packager.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace brn {
class TProjectItem;
struct ProjectFinding;
}

namespace brn::pack::check {

// Why the project file cannot be used: `loadError` is what the loader said
// ("not valid JSON at line 3, column 5: ..."). Always throws.
[[noreturn]] void projectFileUnusable(const std::string& projectPath, const std::string& loadError);

// The file loaded as JSON but its settings did not: names the setting that
// has the wrong form ("\"window\" must be an object"). Always throws.
[[noreturn]] void settingsUnusable(const std::string& projectPath, const nlohmann::ordered_json& project);

// What the check of the file's form found: each warning goes to standard
// error at once; the errors, when there are any, are thrown together.
void reportFindings(const std::string& projectPath, const std::vector<ProjectFinding>& findings);

// The project's folder (where the listed files are read from) must exist and
// be readable.
void checkHomeFolder(const std::string& projectPath, const std::string& home);

// Whether a listed file can be read; `path` is where it should be.
struct SourceProblem {
  enum Kind { None, Missing, Unreadable, NotAFile } kind = None;
  std::string text; // "missing from the folder /x", "cannot be read: the folder /x/css is not readable (...)"
  std::string fix;  // for an unreadable one: the command that gives access
};
SourceProblem sourceProblem(const std::string& path, const std::string& home);

// Throws one PackError for all the listed files that cannot be read:
// `problems` hold "<listed name>: <what>" lines of each kind.
void throwSourceProblems(const std::vector<SourceProblem>& problems);

// The home page must be among the packed files (`packedNames`: the names in
// the archive, "\"-separated), unless it is a web address.
void checkHomePage(const TProjectItem& settings, const std::string& projectPath, const std::string& home,
                   const std::vector<std::string>& packedNames);

// The program's icon ("appIconFile"), when one is set, must be a packed file
// (`packed`: archive name and source path) that holds a picture the window
// and the tray can show (PNG, ICO, JPEG, GIF or BMP). Throws PackError naming
// it. Returns the icon's source path, empty when none is set.
std::string checkAppIcon(const TProjectItem& settings, const std::string& projectPath,
                         const std::vector<std::pair<std::string, std::string>>& packed);

// A host program of this project: its image carries kProgramMarker.
// Throws PackError (Host) for any other file.
void checkHostIsOurs(const std::string& host);

// The output can be written: a regular file or a new name (never a device,
// pipe or socket, which a rename would replace), not a folder, below folders that exist or can
// be made, in a folder this user may write to, and not one of the files the
// run reads (`inputs`: the project file, the host, the listed files).
void checkOutputTarget(const std::filesystem::path& output, const std::vector<std::string>& inputs);

} // namespace brn::pack::check
