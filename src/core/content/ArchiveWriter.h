#pragma once
// Writes a ZIP archive in memory (the archive appended to a packaged executable).
#include <string>
#include <vector>

namespace brn {

struct ArchiveEntry {
  std::string name;  // as stored; folders separated by "\"
  std::string bytes;
  int level = 6;     // 0 = stored, 1..9 = deflate level
};

// Throws std::runtime_error when libzip fails.
std::string buildZipArchive(const std::vector<ArchiveEntry>& entries);

} // namespace brn
