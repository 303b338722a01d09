#pragma once
// Builds a packaged executable from a project file: a copy of the host with
// the encrypted settings and the password resource written into its image,
// followed by the archive of the project's files.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace brn::pack {

// Every failure the user must read; the message says what and where.
class PackError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct PackOptions {
  std::string projectPath;
  std::string outputPath;
  std::string hostPath; // the host executable to copy
};

struct PackSummary {
  size_t archivedFiles = 0;
  size_t encryptedFiles = 0;
  size_t externalFiles = 0;
  uint64_t outputBytes = 0;
};

PackSummary packProject(const PackOptions& options);

// Writes FOLDER/<folder name>.web listing every file of the folder (pages and
// scripts encrypted) with a new identity and content password; returns its path.
std::string initProject(const std::string& folder);

} // namespace brn::pack
