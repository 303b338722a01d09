#pragma once
// Builds a packaged executable from a project file: a copy of the host with
// the encrypted settings and the password resource written into its image,
// followed by the archive of the project's files.
#include "platform/EngineAbilities.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brn::pack {

// What kind of failure ended a run; the packer's exit code.
enum class PackFailure : int {
  Project = 1, // the project cannot be packed as it is (project file, listed files, home page)
  Usage = 2,   // the command line is wrong
  Host = 3,    // the host executable is missing or unusable
  Output = 4,  // the output cannot be written
};

// Every failure the user must read. The message names the file first and
// says what is wrong ("index.html: listed in the project but missing from
// the folder /x"); it may hold several such lines. The hint says what to do.
class PackError : public std::runtime_error {
public:
  explicit PackError(const std::string& what, std::string hint = {}, PackFailure kind = PackFailure::Project)
      : std::runtime_error(what), hint_(std::move(hint)), kind_(kind) {}
  PackError(const std::string& what, PackFailure kind) : PackError(what, {}, kind) {}
  const std::string& hint() const { return hint_; }
  PackFailure kind() const { return kind_; }

private:
  std::string hint_;
  PackFailure kind_;
};

// Where a run is: `done` of `total` bytes (read, compressed or written).
struct PackProgress {
  enum Stage { Reading, Compressing, Writing } stage;
  uint64_t done = 0;
  uint64_t total = 0;
};

struct PackOptions {
  std::string projectPath;
  std::string outputPath;
  std::string hostPath; // the host executable to copy
  // The host is copied without debug information and symbol table unless
  // this is set (a developer's build to debug).
  bool keepDebugInfo = false;
  // Also builds the Debian package of the program beside it
  // (<name>_<version>_<arch>.deb, DebianBuild.h).
  bool debianPackage = false;
  // Called now and then while the files are read, compressed and written.
  std::function<void(const PackProgress&)> progress;
  // The engine the host runs on; style sheets that need more of it are
  // warned about. Unknown (empty) warns of nothing.
  platform::EngineVersion engine;
};

// Something the author should know that does not stop the run.
struct PackWarning {
  std::string message, hint;
};

struct PackSummary {
  size_t archivedFiles = 0;
  size_t encryptedFiles = 0;
  size_t externalFiles = 0;
  uint64_t sourceBytes = 0;   // the listed files as read from the folder
  uint64_t outputBytes = 0;   // the executable
  uint64_t externalBytes = 0; // the external files written beside it
  std::string debianPackage;  // the package's path when one was built
  std::vector<PackWarning> warnings; // printed after the run, once the progress bar is gone
};

PackSummary packProject(const PackOptions& options);

// Writes FOLDER/<folder name>.web listing every content file of the folder
// (FolderListing.h; pages and scripts encrypted) with a new identity and
// content password; returns its path.
std::string initProject(const std::string& folder);

// Brings a project's file list up to date with its folder: content files it
// does not list are added with the settings --init gives, entries whose file
// is gone are dropped, every other entry and every setting is kept. The
// project is checked as packing checks it first.
struct ProjectUpdate {
  std::string projectPath;
  std::vector<std::string> added, removed; // relative paths as listed
};
ProjectUpdate updateProject(const std::string& projectPath);

} // namespace brn::pack
