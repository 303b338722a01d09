/*
 * Carries the description of a development run as JSON and keeps a file store in step with the
 * files it lists. The receiving side calls readDescription, then decode, and builds
 * DevelopmentFiles from the resulting list. loadAll comes first and records each file's size and
 * time; refresh compares against those records and reads again only what differs. Loading fails on
 * the first unreadable file, while refresh treats such a file as empty and carries on.
 */
#include "content/DevelopmentRun.h"

#include "common/Text.h"
#include "content/MemoryFileStore.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brn::dev {
namespace {

// Marked noreturn because callers go on to use the value they have just checked, such as the
// iterator in stringField.
[[noreturn]] void damaged(const std::string& what) {
  throw std::runtime_error("The description of the development run is damaged: " + what);
}

std::string stringField(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) damaged(std::string("\"") + key + "\" is missing or not text");
  return it->get<std::string>();
}

std::string absolutePathField(const nlohmann::json& o, const char* key) {
  std::string path = stringField(o, key);
  if (path.empty() || path.front() != '/') damaged(std::string("\"") + key + "\" is not an absolute path: " + path);
  return path;
}

// The bytes of a regular file, opened without blocking so that a pipe or
// device put in a file's place cannot hold the host; none when it cannot be read.
std::optional<std::string> readRegularFile(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // Checks the open descriptor rather than the path, so the file tested is the very one read
  // below, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  // The size is only a hint for the allocation. The loop reads until end of file, so a file that
  // grows meanwhile is still read on.
  bytes.reserve(size_t(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
  }
  ::close(fd);
  return bytes;
}

// What the store holds under exactly this name (either collection).
const std::string* storedBytes(const MemoryFileStore& store, const std::string& name) {
  // The pointer leads into the store's own entry, so use it before changing the store.
  if (const auto* e = store.textFiles().find(name)) return &e->bytes;
  if (const auto* e = store.binaryFiles().find(name)) return &e->bytes;
  return nullptr;
}

} // namespace

std::string encode(const DevelopmentRun& run) {
  nlohmann::json files = nlohmann::json::array();
  for (const auto& f : run.files) files.push_back({{"name", f.name}, {"path", f.path}});
  nlohmann::json root = {{"projectFile", run.projectFile},
                         {"folder", run.folder},
                         {"settings", run.settingsJson},
                         {"files", std::move(files)}};
  // Names come from the file system and need not be UTF-8: keep their bytes.
  return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DevelopmentRun decode(std::string_view text) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    // Parser errors are rethrown as the same runtime_error that a missing or wrong field gives, so
    // callers handle one kind of failure.
    damaged(e.what());
  }
  if (!root.is_object()) damaged("not a JSON object");
  DevelopmentRun run;
  run.projectFile = absolutePathField(root, "projectFile");
  run.folder = absolutePathField(root, "folder");
  run.settingsJson = stringField(root, "settings");
  auto files = root.find("files");
  if (files == root.end() || !files->is_array()) damaged("\"files\" is missing or not a list");
  for (const auto& f : *files) {
    if (!f.is_object()) damaged("a file entry is not an object");
    ServedFile s{stringField(f, "name"), absolutePathField(f, "path")};
    if (s.name.empty()) damaged("a file entry has no name");
    run.files.push_back(std::move(s));
  }
  return run;
}

std::string readDescription(int fd) {
  // The packer leaves the memory file positioned at its end; a pipe cannot seek.
  if (::lseek(fd, 0, SEEK_SET) < 0 && errno != ESPIPE)
    throw std::runtime_error(std::string("Cannot read the development run's description: ") + std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw std::runtime_error(std::string("Cannot read the development run's description: ") + std::strerror(errno));
    if (n == 0) break;
    // Tested before appending, so the text never grows past the limit; a description of exactly
    // the limit is accepted.
    if (text.size() + size_t(n) > kMaxDescriptionBytes)
      throw std::runtime_error("The development run's description is larger than " +
                               std::to_string(kMaxDescriptionBytes) + " bytes");
    text.append(buffer, size_t(n));
  }
  return text;
}

std::string storeNameForArchived(const std::string& archivePath) {
  // As the store names an archive entry: an encrypted one loses its ".bnmx".
  if (text::iendsWith(archivePath, ".bnmx")) return archivePath.substr(0, archivePath.size() - 5);
  return archivePath;
}

std::string storeNameForExternal(const std::string& fileSystemName) {
  return text::replaceAll(fileSystemName, "/", "\\");
}

// seen_ runs parallel to files_, one record per index. It is sized from files_, which is declared
// first and therefore already filled.
DevelopmentFiles::DevelopmentFiles(std::vector<ServedFile> files)
    : files_(std::move(files)), seen_(files_.size()) {}

void DevelopmentFiles::loadAll(MemoryFileStore& store) {
  for (size_t i = 0; i < files_.size(); ++i) {
    // Size and time are taken before the bytes: a change while reading is
    // seen by the next refresh.
    std::error_code ec;
    seen_[i].present = true;
    seen_[i].size = fs::file_size(files_[i].path, ec);
    seen_[i].time = fs::last_write_time(files_[i].path, ec);
    std::string why;
    std::optional<std::string> bytes = readRegularFile(files_[i].path, why);
    // Stops at the first failure; files loaded before it stay in the store.
    if (!bytes)
      throw std::runtime_error("Cannot read " + files_[i].path + " (listed in the project as " + files_[i].name +
                               "): " + why);
    store.add(files_[i].name, std::move(*bytes));
  }
}

std::vector<std::string> DevelopmentFiles::refresh(MemoryFileStore& store) {
  std::vector<std::string> changed;
  for (size_t i = 0; i < files_.size(); ++i) {
    const ServedFile& f = files_[i];
    // Starts as an absent file with size 0. A file that disappears thus differs from its record
    // once, and later refreshes find no change until it returns.
    Seen now;
    std::error_code ec;
    if (fs::is_regular_file(f.path, ec)) {
      now.present = true;
      now.size = fs::file_size(f.path, ec);
      if (!ec) now.time = fs::last_write_time(f.path, ec);
      // A file that vanishes between these queries counts as absent.
      if (ec) now.present = false;
    }
    const Seen& before = seen_[i];
    if (now.present == before.present && now.size == before.size && now.time == before.time) continue;
    seen_[i] = now;

    // Empty bytes stand for a file that is gone, unreadable or truly empty; all three are handled
    // alike from here.
    std::string bytes;
    if (now.present) {
      std::string why;
      if (auto read = readRegularFile(f.path, why)) bytes = std::move(*read);
    }
    const std::string* stored = storedBytes(store, f.name);
    // A new time stamp alone is no change: equal content is not reported, nor is an empty result
    // for a name the store does not hold.
    if (stored ? *stored == bytes : bytes.empty()) continue;
    store.add(f.name, std::move(bytes));
    changed.push_back(f.name);
  }
  return changed;
}

// Compares the path text exactly, without normalising: "/p/./a.js" does not match a listed
// "/p/a.js".
bool DevelopmentFiles::serves(const std::string& path) const {
  for (const auto& f : files_)
    if (f.path == path) return true;
  return false;
}

} // namespace brn::dev
