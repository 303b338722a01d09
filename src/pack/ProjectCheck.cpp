/*
 * Turns whatever stops a run into a PackError with a message naming the file and a hint on what to
 * do. The functions share no state: a check returns when its subject is usable and throws when it
 * is not. openProject explains a failed load through the two "unusable" functions and checks the
 * findings and the home folder. planFiles gathers one SourceProblem for each bad file and has them
 * thrown together. The home page and icon checks need the names of the files planned by then, and
 * the output check needs the paths the run reads, so these come last, before packProject writes
 * its output.
 */
#include "ProjectCheck.h"

#include "common/PathParts.h"
#include "common/Text.h"
#include "settings/PathUtils.h"
#include "Report.h"

#include "settings/ProjectItem.h"
#include "settings/ProjectValidation.h"
#include "settings/SettingsSchema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace brn::pack::check {
namespace {

using Json = nlohmann::ordered_json;

std::string errnoText(int err) { return std::strerror(err); }

// Meant for structured values alone: both callers test is_structured() first, so whatever is not
// an array here is an object.
const char* kindOf(const Json& v) { return v.is_array() ? "a list" : "an object"; }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The last part of a "\"- or "/"-separated name.
std::string lastPart(const std::string& name) { return std::string(pathparts::fileNamePartEitherSlash(name)); }

} // namespace

// Each path through this function throws, and openProject relies on that, going on to use the
// loaded data right after the call. The cause is recognised by the wording of loadError, so a
// changed text in the loader falls through to the general message at the end.
void projectFileUnusable(const std::string& projectPath, const std::string& loadError) {
  const std::string newProject = "`brennimar-pack --init FOLDER` writes a project file for a folder";
  if (loadError == "not found")
    throw PackError(projectPath + ": project file not found", "check the path; " + newProject);
  if (loadError == "is not a file") {
    std::error_code ec;
    // With an error code, is_directory answers false instead of throwing, so a path that cannot be
    // examined gets the plainer message below.
    if (fs::is_directory(projectPath, ec))
      throw PackError(projectPath + ": is a folder, not a project file",
                      "give the .web file inside it, or write one with `brennimar-pack --init " + projectPath + "`");
    throw PackError(projectPath + ": is not a file", "give the path of the project's .web file");
  }
  // Matched by its beginning because the rest of the text carries the reason, which is passed on
  // to the user whole.
  if (loadError.starts_with("cannot be read"))
    throw PackError(projectPath + ": project file " + loadError,
                    "give yourself read access to it and its folder (chmod u+r)");
  if (loadError.starts_with("not valid JSON"))
    throw PackError(projectPath + ": " + loadError,
                    "fix the file at that place; a missing or extra comma, quote or bracket is the usual cause");
  throw PackError(projectPath + ": " + (loadError.empty() ? std::string("cannot be read as a project file") : loadError),
                  "a project file holds {\"project\": {...}, \"fileManagement\": {\"files\": [...]}}; " +
                      newProject);
}

// Runs after the manager has refused the settings, and looks for the first value of the wrong
// shape so the message can name it. The order is the "project" object itself, its direct fields,
// then each section with its fields. Like projectFileUnusable, it throws on each path.
void settingsUnusable(const std::string& projectPath, const Json& project) {
  const std::string fix = "fix it in " + fileNameOf(projectPath) + ", or compare with a project that --init writes";
  if (!project.is_object())
    throw PackError(projectPath + ": has no \"project\" object with the application's settings", fix);
  for (const auto& f : settingsschema::projectFields()) {
    const auto it = project.find(f.key);
    // is_structured() is true for lists and objects, so a null passes here just as texts, numbers
    // and booleans do. A field holding [1, 2] is reported as "not a list".
    if (it != project.end() && it->is_structured())
      throw PackError(projectPath + ": setting \"" + std::string(f.key) + "\" must be a text, a number or " +
                          "true/false, not " + kindOf(*it),
                      fix);
  }
  for (const auto& section : settingsschema::sections()) {
    const auto it = project.find(section.name);
    // A section may be left out; one that is present must be an object before its fields can be
    // looked up.
    if (it == project.end()) continue;
    if (!it->is_object())
      throw PackError(projectPath + ": setting \"" + std::string(section.name) + "\" must be an object: {...}", fix);
    for (const auto& f : section.fields) {
      const auto field = it->find(f.key);
      if (field != it->end() && field->is_structured())
        throw PackError(projectPath + ": setting \"" + std::string(section.name) + "." + f.key +
                            "\" must be a text, a number or true/false, not " + kindOf(*field),
                        fix);
    }
  }
  // Reached when every known setting that is present has an acceptable shape, so no single one can
  // be named.
  throw PackError(projectPath + ": the settings in \"project\" cannot be read", fix);
}

// Warnings go to stderr as they are met, even if an error found later ends the run. Errors are
// collected so that one exception lists them all, one per line.
void reportFindings(const std::string& projectPath, const std::vector<ProjectFinding>& findings) {
  std::string errors, hint;
  size_t count = 0;
  for (const auto& f : findings) {
    if (f.severity == ProjectFinding::Warning) {
      std::fputs(report::warningText(projectPath + ": " + f.text, f.hint).c_str(), stderr);
      continue;
    }
    errors += (errors.empty() ? "" : "\n") + projectPath + ": " + f.text;
    // One hint serves all errors: the first that is not empty. If two errors bring none, the hint
    // becomes "fix them in" followed by the project file's name.
    if (hint.empty()) hint = f.hint;
    ++count;
  }
  if (errors.empty()) return;
  if (hint.empty()) hint = "fix " + std::string(count == 1 ? "it" : "them") + " in " + fileNameOf(projectPath);
  throw PackError(errors, hint);
}

// Searches the file for kProgramMarker piece by piece, so a large host is not held in memory
// whole.
void checkHostIsOurs(const std::string& host) {
  const std::string where =
      "pass --host PATH to brennimar-host (the build writes it to build/src/host/brennimar-host; installed, it "
      "lies beside brennimar-pack)";
  std::ifstream in(host, std::ios::binary);
  const std::string marker = kProgramMarker;
  std::string carry;
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    // gcount() limits the window to the bytes just read. The last read usually comes up short and
    // ends the loop, but its bytes are still searched first.
    std::string window = carry + std::string(chunk.data(), size_t(in.gcount()));
    if (window.find(marker) != std::string::npos) return;
    // Keeps one byte less than the marker's length, so a marker cut by a chunk border is completed
    // in the next window. With a 10-byte marker, 9 bytes are carried over.
    carry = window.size() >= marker.size() ? window.substr(window.size() - marker.size() + 1) : window;
  }
  if (in.bad()) throw PackError(host + ": host executable cannot be read (" + errnoText(errno) + ")", where,
                                PackFailure::Host);
  throw PackError(host + ": is not a brennimar host program", where, PackFailure::Host);
}

void checkHomeFolder(const std::string& projectPath, const std::string& home) {
  const std::string why = "it is the folder of " + fileNameOf(projectPath);
  struct stat st{};
  if (::stat(home.c_str(), &st) != 0) {
    // Saved at once, because building the message may change errno.
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      throw PackError(home + ": the project's folder does not exist",
                      why + "; keep the project file in the application's folder");
    throw PackError(home + ": the project's folder cannot be read (" + errnoText(err) + ")",
                    "give yourself access to it and the folders above it (chmod u+rx)");
  }
  if (!S_ISDIR(st.st_mode))
    throw PackError(home + ": the project's folder is not a folder",
                    why + "; set \"homePage\" to the start page inside the application's folder");
  // Listed files are opened by name, which needs search (x) permission.
  if (::access(home.c_str(), X_OK) != 0)
    throw PackError(home + ": the project's folder cannot be read (" + errnoText(errno) + ")",
                    "give yourself access: chmod u+rx " + home);
}

// Returns the problem instead of throwing, so planFiles can go on to the next file and report all
// of them together. Opening the file tests the permissions along the whole path; a default result
// means it is a readable regular file.
SourceProblem sourceProblem(const std::string& path, const std::string& home) {
  // Non-blocking: a listed pipe must not stall the run before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st{};
    // Asks about the open descriptor, not the path again, so the answer belongs to the file that
    // was opened.
    const bool statted = ::fstat(fd, &st) == 0;
    // Taken before close(), which may set errno itself.
    const int err = errno;
    ::close(fd);
    if (!statted) return {SourceProblem::Unreadable, "cannot be read (" + errnoText(err) + ")", {}};
    // Needed although open() succeeded: a folder can be opened read-only too.
    if (S_ISDIR(st.st_mode)) return {SourceProblem::NotAFile, "is a folder, not a file", {}};
    if (!S_ISREG(st.st_mode)) return {SourceProblem::NotAFile, "is not a regular file", {}};
    return {};
  }
  const int err = errno;
  if (err == ENOENT || err == ENOTDIR)
    return {SourceProblem::Missing, "listed in the project but missing from the folder " + home, {}};
  if (err == EACCES) {
    // Name the first folder on the way that may not be entered.
    std::error_code ec;
    // Links in the home folder are resolved so that it can be compared, name by name, with a path
    // whose links are already resolved.
    fs::path root = fs::canonical(home, ec);
    if (ec) root = home;
    const fs::path rel = fs::path(path).parent_path().lexically_relative(root);
    fs::path dir = root;
    // A path that does not lie below the root skips the walk and gets the general message at the
    // end.
    bool inside = !rel.empty() && *rel.begin() != "..";
    // For /p/a/b/x.html with root /p, rel is a/b and the folders tested are /p, /p/a and /p/a/b.
    // The end test comes after the access test, so the last folder is covered too. A file directly
    // in the root gives ".", and the root alone is tested.
    for (auto part = rel.begin(); inside; ++part) {
      if (::access(dir.c_str(), X_OK) != 0)
        return {SourceProblem::Unreadable,
                "cannot be read: the folder " + dir.string() + " cannot be opened (" + errnoText(errno) + ")",
                "chmod u+rx " + dir.string()};
      if (part == rel.end() || *part == ".") break;
      dir /= *part;
    }
  }
  // Also reached on EACCES when each folder on the way can be entered, which leaves the file
  // itself as the one to change.
  return {SourceProblem::Unreadable, "cannot be read (" + errnoText(err) + ")", "chmod u+r " + path};
}

void throwSourceProblems(const std::vector<SourceProblem>& problems) {
  if (problems.empty()) return;
  bool missing = false, unreadable = false, notFile = false;
  std::string message, fixes;
  size_t shown = 0;
  for (const auto& p : problems) {
    // Several files behind one closed folder share a fix, which is listed once. The length is
    // tested before adding, so the text can end somewhat above 300 characters.
    if (!p.fix.empty() && fixes.find(p.fix) == std::string::npos && fixes.size() < 300)
      fixes += (fixes.empty() ? "" : "; ") + p.fix;
    missing |= p.kind == SourceProblem::Missing;
    unreadable |= p.kind == SourceProblem::Unreadable;
    notFile |= p.kind == SourceProblem::NotAFile;
    // The kinds are noted for all problems, but the text stops at 20 lines: 25 problems give 20
    // lines and "... and 5 more".
    if (shown++ < 20) message += (message.empty() ? "" : "\n") + p.text;
  }
  if (problems.size() > 20) message += "\n... and " + std::to_string(problems.size() - 20) + " more";
  const std::string entries = "their entries from the project file (\"fileManagement\" -> \"files\")";
  std::string hint;
  if (missing) hint = "put the missing files back, or remove " + entries;
  if (unreadable)
    hint += std::string(hint.empty() ? "" : "; ") +
            "give yourself read access (" + fixes + "), or remove " + entries;
  if (notFile) hint += std::string(hint.empty() ? "" : "; ") + "list files only, not folders or devices";
  throw PackError(message, hint);
}

void checkHomePage(const TProjectItem& settings, const std::string& projectPath, const std::string& home,
                   const std::vector<std::string>& packedNames) {
  const std::string file = fileNameOf(projectPath);
  if (text::trim(settings.HomePage).empty())
    throw PackError(projectPath + ": no home page is set",
                    "set \"homePage\" in its \"project\" object to the page the application starts with, "
                    "e.g. \"index.html\"");
  // A web address needs no packed page, so the list is not searched.
  if (IsWebAddress(settings.HomePage)) return;
  // The page's path below the project's folder, "\"-separated as the list has it.
  const std::string slashed = TPathUtils::ToFileSystemPath(settings.HomePage);
  // With home /p, the page /p/pages/start.html becomes pages/start.html. If no path below the
  // folder comes out, the last part of the name is looked for instead.
  std::string name = fs::path(slashed).lexically_normal().lexically_relative(fs::path(home).lexically_normal()).string();
  if (name.empty() || name.starts_with("..")) name = lastPart(settings.HomePage);
  // Names are compared without regard to case or the kind of slash.
  const auto folded = [](const std::string& s) { return text::toLower(text::replaceAll(s, "/", "\\")); };
  for (const auto& packed : packedNames)
    if (folded(packed) == folded(name)) return;
  name = text::replaceAll(name, "/", "\\");
  std::error_code ec;
  if (fs::exists(fs::path(home) / TPathUtils::ToFileSystemPath(name), ec))
    throw PackError(name + ": the home page is in the folder but not packed: the project does not list it, or "
                           "lists it as excluded or disabled",
                    "list it in " + file + " (\"fileManagement\" -> \"files\") as included and enabled");
  throw PackError(name + ": the home page is missing from the folder " + home,
                  "add the page there and list it in " + file + ", or set \"homePage\" to the page the "
                  "application starts with");
}

// Returns the path the icon is read from, or an empty string when none is set.
std::string checkAppIcon(const TProjectItem& settings, const std::string& projectPath,
                         const std::vector<std::pair<std::string, std::string>>& packed) {
  std::string icon = text::trim(settings.AppIconFile);
  if (icon.empty()) return {};
  // Brings names to one form: "./Img/App.ico" becomes "img\app.ico".
  const auto folded = [](std::string s) {
    s = text::toLower(text::replaceAll(s, "/", "\\"));
    while (s.starts_with(".\\")) s.erase(0, 2);
    while (s.starts_with("\\")) s.erase(0, 1);
    return s;
  };
  const std::string wanted = folded(icon);
  const std::string wantedName = folded(lastPart(icon));
  const std::pair<std::string, std::string>* found = nullptr;
  for (const auto& entry : packed)
    if (folded(entry.first) == wanted) found = &entry;
  // The full name has precedence. Failing that, the file name is enough, so "C:\art\app.ico" finds
  // a packed "img\app.ico".
  if (!found)
    for (const auto& entry : packed)
      if (folded(lastPart(entry.first)) == wantedName) found = &entry;
  const std::string file = fileNameOf(projectPath);
  if (!found)
    throw PackError(icon + ": the program's icon (\"appIconFile\") is not among the packed files",
                    "list the picture in " + file + " (\"fileManagement\" -> \"files\"), or clear \"appIconFile\"");
  std::ifstream in(found->second, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  const std::string_view h(head, size_t(in.gcount()));
  // The ICO signature needs its explicit length: as a plain literal it would end at its first zero
  // byte, and every file starts with an empty text.
  const bool picture = h.starts_with("\x89PNG") || h.starts_with(std::string_view("\0\0\1\0", 4)) ||
                       h.starts_with("\xFF\xD8\xFF") || h.starts_with("GIF8") || h.starts_with("BM");
  // A file shorter than 8 bytes fails the read as well, so the number of bytes received has to be
  // tested too.
  if (!in && h.empty())
    throw PackError(icon + ": the program's icon cannot be read (" + found->second + ")",
                    "give yourself read access to it, or clear \"appIconFile\"");
  if (!picture)
    throw PackError(icon + ": the program's icon is not a PNG, ICO, JPEG, GIF or BMP picture",
                    "save the icon in one of these formats, or clear \"appIconFile\"");
  return found->second;
}

void checkOutputTarget(const fs::path& output, const std::vector<std::string>& inputs) {
  const std::string out = output.string();
  struct stat st{};
  // stat() follows links, so a link to a folder is refused here too.
  if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw PackError(out + ": is a folder", "give the name of the executable to write, e.g. -o " +
                                               (output / "app").string(),
                    PackFailure::Output);
  // The output is renamed into place: a device or pipe of that name would be
  // replaced by a file (the output's own link is replaced, not followed).
  if (::lstat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    throw PackError(out + ": is " + (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                     : S_ISFIFO(st.st_mode)                     ? "a named pipe"
                                     : S_ISSOCK(st.st_mode)                     ? "a socket"
                                                                                : "not a regular file") +
                        ", not a file the output may replace",
                    "give the name of a new or existing regular file with -o", PackFailure::Output);
  // The order matters, as both calls fill st: the link test must use lstat's answer before stat
  // overwrites it. A link that leads nowhere passes, since the rename replaces it.
  if (::lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(out.c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    throw PackError(out + ": is a link to a device, pipe or socket, not a file the output may replace",
                    "give the name of a new or existing regular file with -o", PackFailure::Output);

  // The nearest folder that exists: the output's own, or the one its
  // missing folders will be made in.
  fs::path dir = output.parent_path();
  // Climbs until something exists. For /w/new/out/app with just /w present, it tries /w/new/out,
  // /w/new and then /w. ENOTDIR climbs as well, until the file in the way is reached and named.
  for (;;) {
    if (::stat(dir.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode))
        throw PackError(dir.string() + ": is a file, not a folder, so " + out + " cannot be written below it",
                        "choose another output path with -o", PackFailure::Output);
      break;
    }
    const int err = errno;
    if ((err != ENOENT && err != ENOTDIR) || dir == dir.parent_path())
      throw PackError(dir.string() + ": the output folder cannot be reached (" + errnoText(err) + ")",
                      "choose another place with -o, or give yourself access to it", PackFailure::Output);
    dir = dir.parent_path();
  }
  // Creating and renaming entries in a folder takes both write and search permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    const int err = errno;
    const bool own = dir == output.parent_path();
    throw PackError(dir.string() + ": the output folder is not writable (" + errnoText(err) + ")" +
                        (own ? std::string() : ", so the folders for " + out + " cannot be made there"),
                    "choose another place with -o, or give yourself write access: chmod u+w " + dir.string(),
                    PackFailure::Output);
  }

  // The output replaces whatever has its name; it must not be a file the
  // run reads (the output's own link is replaced, not followed).
  std::error_code ec;
  // Links are resolved in the folder but not in the last name. If /l links to /src, the output
  // /l/a.html is recognised as the input /src/a.html.
  const fs::path target = fs::weakly_canonical(output.parent_path(), ec) / output.filename();
  for (const auto& input : inputs) {
    std::error_code inputError;
    const fs::path real = fs::weakly_canonical(input, inputError);
    if (!ec && !inputError && real == target)
      throw PackError(out + ": is a file this run reads" + (real.string() == out ? "" : " (" + real.string() + ")") +
                          "; writing the output there would replace it",
                      "choose another output path with -o", PackFailure::Output);
  }
}

} // namespace brn::pack::check
