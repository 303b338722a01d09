#pragma once
// Writes a ZIP archive in memory (the archive appended to a packaged executable).
#include <functional>
#include <string>
#include <vector>

namespace brn {

struct ArchiveEntry {
  std::string name;  // as stored; folders separated by "\"
  std::string bytes;
  int level = 6;     // 0 = stored, 1..9 = deflate level
};

// Throws std::runtime_error when libzip fails. `progress`, when given, hears
// the share of the work done (0 to 1) while the entries are compressed.
std::string buildZipArchive(const std::vector<ArchiveEntry>& entries,
                            const std::function<void(double)>& progress = {});

} // namespace brn
