#pragma once
// Path rules of the project file.
//
// Two kinds of path meet here. File-system paths are POSIX: "/" separates
// folders and a path is rooted when it begins with "/". Paths stored in the
// project file (relative paths, virtual paths) and archive entry names use
// "\" between folders, because they are a file format shared with Windows.
// CalculateRelativePath produces the stored form; ResolveFullPath and
// ToFileSystemPath turn a stored form back into a file-system path.
#include <stdexcept>
#include <string>

namespace brn {

// Raised by the path rules with their error texts.
class EPathError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TPathUtils {
public:
  // The "\"-separated path of FullPath below HomePath. Throws EPathError.
  static std::string CalculateRelativePath(const std::string& HomePath, const std::string& FullPath);
  // The absolute file-system path of a stored relative path below HomePath;
  // refuses a result outside HomePath. Throws EPathError.
  static std::string ResolveFullPath(const std::string& HomePath, const std::string& RelativePath);
  // ResolveFullPath, then the same rule once symbolic links are followed:
  // the canonical path must lie below the canonical HomePath too. Returns the
  // canonical path (its missing tail as given). Throws EPathError.
  static std::string ResolveContainedPath(const std::string& HomePath, const std::string& RelativePath);
  // HomePath + sanitized project name + ".zip" / ".exe". Throw EPathError.
  static std::string DeriveZipPath(const std::string& HomePath, const std::string& ProjectName);
  static std::string DeriveExePath(const std::string& HomePath, const std::string& ProjectName);
  // Replaces \ / : * ? " < > | by "_".
  static std::string SanitizeFileName(const std::string& FileName);
  // Trimmed path not empty and an existing folder.
  static bool ValidateHomePath(const std::string& HomePath);
  // Stored form: every "/" becomes "\", runs of "\" collapse to one.
  static std::string NormalizePathSeparators(const std::string& Path);
  static bool IsValidRelativePath(const std::string& RelativePath);
  // False only when both paths begin with different drive letters ("C:", "D:").
  static bool PathsAreOnSameDrive(const std::string& Path1, const std::string& Path2);

  // File-system helpers (POSIX).
  // Absolute (against the working folder) and lexically normalised: single
  // "/" separators, "." and ".." resolved, no trailing "/" except for "/".
  static std::string ExpandPath(const std::string& Path);
  // A stored "\"-separated path with "/" separators.
  static std::string ToFileSystemPath(const std::string& StoredPath);
  // True for "/..." and for Windows-looking absolute paths ("C:\...", "\\server").
  static bool IsRootedPath(const std::string& Path);
  // True when Path is Parent itself or lies below it (both expanded).
  static bool IsPathBelow(const std::string& Path, const std::string& Parent, bool AllowEqual);
  // Folder part without the trailing separator, and the name part; both
  // "/" and "\" count as separators.
  static std::string ExtractFileDir(const std::string& Path);
  static std::string ExtractFileName(const std::string& Path);
  // The name part without its extension.
  static std::string ExtractBaseName(const std::string& Path);
  // Path with its extension (after the last "." of the name part) replaced.
  static std::string ChangeFileExt(const std::string& Path, const std::string& Ext);
};

} // namespace brn
