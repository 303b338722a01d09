#pragma once
// File operations of the page's file commands, on POSIX paths. Failures
// throw std::runtime_error carrying the system's text, which the page sees
// unchanged. Everything that writes a file replaces it atomically.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn::platform {

// True when something that is not a folder exists at the path (links followed).
bool fileExists(const std::string& path);
// True when a folder exists at the path (links followed).
bool dirExists(const std::string& path);

// The folder part of a path ("/a/b/c.txt" → "/a/b"; "/x" → "/").
std::string parentFolder(const std::string& path);
// Creates the folder with all missing parents; an existing folder is fine.
void createFolders(const std::string& folder);
// Creates the folder that will hold `filePath`, with its parents.
void createParentFolders(const std::string& filePath);

// A file holds more than a reader takes. The message says so with the
// file's size when it is known (a device or pipe may never end).
class FileTooLargeError : public std::runtime_error {
public:
  FileTooLargeError(std::optional<std::uint64_t> size, std::uint64_t limit);
};

// The file's bytes. More than `maxBytes` throws FileTooLargeError: before
// anything is read when the file's size says so, otherwise as soon as the
// limit is passed.
std::string readFileBytes(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);
void removeFile(const std::string& path);

// Copies `source` over `destination` (replacing it). Copying a file onto
// itself leaves it intact. A new destination takes the source's permissions.
void copyFileReplacing(const std::string& source, const std::string& destination);
// Moves a file; an existing file at `to` is an error ("File exists") and is
// never replaced. Across file systems the file is copied, then removed.
void moveFileNoReplace(const std::string& from, const std::string& to);

// Size of the file in bytes, or 0 when it cannot be opened for reading.
std::int64_t fileSizeOrZero(const std::string& path);

} // namespace brn::platform
