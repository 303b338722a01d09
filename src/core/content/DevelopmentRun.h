#pragma once
// A development run: the host started by `brennimar-pack --run` on a project
// folder, without packing. The packer reads and checks the project as packing
// does and hands the host a description of it — the settings a packed program
// would carry and every file it would hold, each under the name the packed
// program's store gives it and with the file on disk it comes from. The host
// fills its store from those files and reads a file again when it changes.
//
// The description travels in a memory file whose descriptor the packer leaves
// open for the host and names in kDescriptorVariable; only a host that carries
// no packed application accepts it (host: dev/DevelopmentMode.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brn {

class MemoryFileStore;

namespace dev {

inline constexpr char kDescriptorVariable[] = "BRENNIMAR_DEV_FD";
// A description larger than this is refused (file names and settings only).
inline constexpr std::uint64_t kMaxDescriptionBytes = std::uint64_t(64) << 20;

struct ServedFile {
  std::string name; // the store name ("scripts\app.js")
  std::string path; // the absolute path of the file on disk
};

struct DevelopmentRun {
  std::string projectFile;  // the project file (absolute)
  std::string folder;       // the project's home folder (absolute)
  std::string settingsJson; // the settings text a packed program decrypts
  std::vector<ServedFile> files;
};

// The description as JSON text, and back. decode throws std::runtime_error
// for text that is not a complete description (absolute paths, named files).
std::string encode(const DevelopmentRun& run);
DevelopmentRun decode(std::string_view text);

// Reads a description from the start of an open descriptor to its end.
// Throws std::runtime_error when it cannot be read or is too large.
std::string readDescription(int fd);

// The store name a packed program gives a project file: the archive name
// without ".bnmx" for one in the archive; for an external file, the relative
// name of its ".mdvn" file beside the program, "\" between folders.
std::string storeNameForArchived(const std::string& archivePath);
std::string storeNameForExternal(const std::string& fileSystemName);

// The served files as last read from disk.
class DevelopmentFiles {
public:
  explicit DevelopmentFiles(std::vector<ServedFile> files);

  // Reads every file into the store. Throws std::runtime_error naming the
  // first file that is not a readable regular file.
  void loadAll(MemoryFileStore& store);
  // Reads again each file whose size or modification time changed since it
  // was last read and puts its content in the store (a file that is gone,
  // unreadable or empty leaves the store, as an empty packed file does).
  // Returns the names whose content in the store changed.
  std::vector<std::string> refresh(MemoryFileStore& store);

  const std::vector<ServedFile>& files() const { return files_; }
  // True when `path` (absolute, as given) is one of the served files.
  bool serves(const std::string& path) const;

private:
  struct Seen {
    bool present = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
  };
  std::vector<ServedFile> files_;
  std::vector<Seen> seen_;
};

} // namespace dev
} // namespace brn
