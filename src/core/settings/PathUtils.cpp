/*
 * Converts between file-system paths and the backslash-separated paths stored in a project, and
 * checks that a path stays inside its home folder. The containment checks expand both paths first
 * and then compare them as text, so expansion has to come before comparison. Resolving works on
 * the text alone; the contained variant repeats the check on the paths found after following
 * links. Broken rules surface as EPathError, while the simple predicates return false.
 */
#include "settings/PathUtils.h"

#include "common/Text.h"

#include <filesystem>
#include <vector>

namespace brn {
namespace {

namespace fs = std::filesystem;

std::string fmt1(const char* pattern, const std::string& a) {
  return text::replaceAll(pattern, "%s", a);
}

// The pattern must contain "%s". The text after the first one is handled separately, so a "%s"
// that happens to occur inside the first argument is not replaced by the second.
std::string fmt2(const std::string& pattern, const std::string& a, const std::string& b) {
  const size_t hit = pattern.find("%s");
  std::string first = pattern.substr(0, hit) + a;
  return first + text::replaceAll(pattern.substr(hit + 2), "%s", b);
}

bool isDriveLetter(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The error_code overload makes a failed lookup, such as a denied folder, count as false instead
// of throwing.
bool isDirectory(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::string deriveOutputPath(const std::string& HomePath, const std::string& ProjectName,
                             const char* ext, const char* missingFolderText) {
  if (text::trim(HomePath).empty()) throw EPathError("HomePath cannot be empty");
  if (text::trim(ProjectName).empty()) throw EPathError("ProjectName cannot be empty");
  if (!isDirectory(HomePath)) throw EPathError(fmt1(missingFolderText, HomePath));
  // Sanitizing replaces separators, so the project name stays a single file name directly in
  // HomePath: "a/b" with ".zip" becomes "a_b.zip".
  const std::string name = TPathUtils::SanitizeFileName(text::trim(ProjectName)) + ext;
  return TPathUtils::ExpandPath(HomePath + "/" + name);
}

} // namespace

std::string TPathUtils::NormalizePathSeparators(const std::string& Path) {
  // One pass only halves a long run, so the collapse repeats until no pair is left: four
  // backslashes become two, then one. A leading pair, as in a server path, shrinks to one as well.
  std::string r = text::replaceAll(Path, "/", "\\");
  while (r.find("\\\\") != std::string::npos) r = text::replaceAll(r, "\\\\", "\\");
  return r;
}

bool TPathUtils::PathsAreOnSameDrive(const std::string& Path1, const std::string& Path2) {
  if (isDriveLetter(Path1) && isDriveLetter(Path2)) return text::iequals(Path1.substr(0, 2), Path2.substr(0, 2));
  return true;
}

bool TPathUtils::IsValidRelativePath(const std::string& RelativePath) {
  const std::string p = text::trim(RelativePath);
  if (p.empty()) return false;
  if (p.size() >= 2 && p[1] == ':') return false;
  if (p[0] == '\\' || p[0] == '/') return false;
  // This looks for two dots anywhere in the text, not for a whole ".." component, so a name like
  // "a..b" is refused too. ResolveFullPath does not use this function and applies its own rules,
  // because it permits "..".
  if (p.find("..") != std::string::npos) return false;
  return p.find_first_of(":*?\"<>|") == std::string::npos;
}

std::string TPathUtils::SanitizeFileName(const std::string& FileName) {
  std::string r = FileName;
  for (auto& c : r)
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  return r;
}

bool TPathUtils::ValidateHomePath(const std::string& HomePath) {
  const std::string p = text::trim(HomePath);
  return !p.empty() && isDirectory(p);
}

// Components are pushed on a stack and ".." pops one, so "/w/a/./b/../c" gives "/w/a/c". At the
// root there is nothing to pop and ".." is ignored. Apart from reading the working folder for a
// relative path, this is pure text work: the path need not exist and links are not followed.
std::string TPathUtils::ExpandPath(const std::string& Path) {
  std::string full = Path;
  if (full.empty() || full[0] != '/') {
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    full = cwd + "/" + full;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  // The comparison includes the end position, which a trailing "/" leads to; the empty part found
  // there adds nothing.
  while (pos <= full.size()) {
    size_t next = full.find('/', pos);
    if (next == std::string::npos) next = full.size();
    const std::string part = full.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string r;
  for (const auto& p : parts) r += "/" + p;
  return r.empty() ? "/" : r;
}

std::string TPathUtils::ToFileSystemPath(const std::string& StoredPath) {
  return text::replaceAll(StoredPath, "\\", "/");
}

bool TPathUtils::IsRootedPath(const std::string& Path) {
  if (!Path.empty() && Path[0] == '/') return true;
  if (Path.size() >= 3 && Path[1] == ':' && Path[2] == '\\') return true;
  return Path.rfind("\\\\", 0) == 0;
}

bool TPathUtils::IsPathBelow(const std::string& Path, const std::string& Parent, bool AllowEqual) {
  if (Path == Parent) return AllowEqual;
  // The root already ends in its separator, so the general test below, which expects a "/" right
  // after the parent, would fail for it.
  if (Parent == "/") return Path.size() > 1 && Path[0] == '/';
  // The check of the next character keeps "/home/ab" from counting as below "/home/a".
  return Path.size() > Parent.size() && Path.compare(0, Parent.size(), Parent) == 0 &&
         Path[Parent.size()] == '/';
}

std::string TPathUtils::ExtractFileDir(const std::string& Path) {
  size_t i = Path.size();
  while (i > 0 && !isSeparator(Path[i - 1])) --i;
  if (i == 0) return {};
  // Keep a lone root ("/" or "\\") but drop the separator otherwise.
  size_t end = i - 1;
  while (end > 0 && isSeparator(Path[end - 1])) --end;
  // The separators reach back to the start, as in "/a", so the folder is the root itself.
  if (end == 0) return Path.substr(0, 1);
  // For "C:\a.txt" end is 2, and cutting there would leave "C:", which does not name the root of
  // the drive.
  if (end == 2 && Path[1] == ':') return Path.substr(0, 3); // "C:\"
  return Path.substr(0, end);
}

std::string TPathUtils::ExtractFileName(const std::string& Path) {
  size_t i = Path.size();
  while (i > 0 && !isSeparator(Path[i - 1])) --i;
  return Path.substr(i);
}

std::string TPathUtils::ExtractBaseName(const std::string& Path) {
  std::string name = ExtractFileName(Path);
  const size_t dot = name.rfind('.');
  // A dot at position 0 belongs to the name, so ".profile" stays whole; "a.tar.gz" loses only
  // ".gz".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Ext is appended as given, so it must bring its own dot, and an empty one removes the extension.
// Searching only the name part protects dots in folder names: "/v1.2/readme" with ".txt" becomes
// "/v1.2/readme.txt".
std::string TPathUtils::ChangeFileExt(const std::string& Path, const std::string& Ext) {
  const std::string name = ExtractFileName(Path);
  const size_t dot = name.rfind('.');
  const std::string head = Path.substr(0, Path.size() - name.size());
  if (dot == std::string::npos || dot == 0) return head + name + Ext;
  return head + name.substr(0, dot) + Ext;
}

std::string TPathUtils::CalculateRelativePath(const std::string& HomePath, const std::string& FullPath) {
  if (text::trim(HomePath).empty()) throw EPathError("HomePath cannot be empty");
  if (text::trim(FullPath).empty()) throw EPathError("FullPath cannot be empty");
  // Drive letters only occur in Windows-style paths; on POSIX paths this
  // always passes.
  if (!PathsAreOnSameDrive(HomePath, FullPath))
    throw EPathError(fmt2("Paths are on different drives: %s and %s", HomePath, FullPath));
  if (!exists(FullPath)) throw EPathError(fmt1("Path does not exist: %s", FullPath));
  if (!isDirectory(HomePath)) throw EPathError(fmt1("HomePath directory does not exist: %s", HomePath));

  // Expansion also removes trailing and doubled slashes, which the prefix test and the offsets
  // below rely on.
  const std::string home = ExpandPath(HomePath);
  const std::string full = ExpandPath(FullPath);
  // File names on Linux are case-sensitive, so the folder test is too.
  if (!IsPathBelow(full, home, true))
    throw EPathError(fmt2("File path is outside project directory: %s not within %s", full, home));

  // The extra 1 skips the separator after home: "/p/src/a.txt" below "/p" leaves "src/a.txt". When
  // home is "/", its only character is that separator.
  std::string rel = full.size() > home.size() ? full.substr(home == "/" ? 1 : home.size() + 1) : "";
  // The remainder is empty when both paths are the same folder; its own name is used then, so
  // "/p/app" gives "app".
  if (rel.empty()) rel = ExtractFileName(full);
  rel = NormalizePathSeparators(rel);
  if (!IsValidRelativePath(rel)) throw EPathError(fmt1("Invalid relative path calculated: %s", rel));
  return rel;
}

std::string TPathUtils::ResolveFullPath(const std::string& HomePath, const std::string& RelativePath) {
  if (text::trim(HomePath).empty()) throw EPathError("HomePath cannot be empty");
  if (text::trim(RelativePath).empty()) throw EPathError("RelativePath cannot be empty");
  if (!isDirectory(HomePath)) throw EPathError(fmt1("HomePath directory does not exist: %s", HomePath));
  // Rooted paths, drive letters and characters no stored path may hold are
  // refused here; ".." is allowed as long as the result stays inside.
  const std::string rel = NormalizePathSeparators(RelativePath);
  // rel has at least one character here because blank input was refused above.
  if (rel[0] == '\\' || (rel.size() >= 2 && rel[1] == ':') ||
      rel.find_first_of(":*?\"<>|") != std::string::npos)
    throw EPathError(fmt1("Invalid relative path: %s", RelativePath));

  const std::string home = ExpandPath(HomePath);
  // Expansion applies any ".." before the containment test: for home "/p", "src\..\a.txt" becomes
  // "/p/a.txt", while "..\b" becomes "/b" and is refused.
  const std::string full = ExpandPath(home + "/" + ToFileSystemPath(rel));
  // Equality is not allowed, so a path such as "." that resolves to the home folder itself is
  // refused.
  if (!IsPathBelow(full, home, false))
    throw EPathError(fmt1("Resolved path escapes project directory: %s", full));
  return full;
}

std::string TPathUtils::ResolveContainedPath(const std::string& HomePath, const std::string& RelativePath) {
  const std::string full = ResolveFullPath(HomePath, RelativePath);
  std::error_code ec;
  // Home must be made canonical as well: if it is reached through a link, the canonical target
  // would not begin with the path as given.
  const std::string home = fs::canonical(ExpandPath(HomePath), ec).string();
  if (ec) throw EPathError(fmt1("HomePath directory does not exist: %s", HomePath));
  // The weak form accepts a target that does not exist yet. If "/p/out" links to "/data", then
  // "out\x" passes the text check as "/p/out/x" but resolves to "/data/x" and is refused below.
  const std::string real = fs::weakly_canonical(full, ec).string();
  if (ec) throw EPathError(fmt1("Path cannot be resolved: %s", full));
  if (!IsPathBelow(real, home, false)) throw EPathError(fmt1("Resolved path escapes project directory: %s", real));
  return real;
}

std::string TPathUtils::DeriveZipPath(const std::string& HomePath, const std::string& ProjectName) {
  return deriveOutputPath(HomePath, ProjectName, ".zip", "DeriveZipPath: HomePath directory does not exist: %s");
}

std::string TPathUtils::DeriveExePath(const std::string& HomePath, const std::string& ProjectName) {
  return deriveOutputPath(HomePath, ProjectName, ".exe", "HomePath directory does not exist: %s");
}

} // namespace brn
