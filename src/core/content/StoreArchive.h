#pragma once
// Reading and checking the store's archive: its directory is read and every
// entry's recorded sizes checked before anything is inflated; then entries
// are inflated (and decrypted) one at a time, each checked against what the
// directory recorded.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace brn {

// What an archive may inflate to. Real web files compress a few dozen to
// one at most; a crafted entry (a "zip bomb") inflates a thousandfold. An
// entry above kArchiveFreeEntryBytes may inflate to at most kArchiveMaxRatio
// times its packed size, and all entries together to at most that many times
// the archive's size or kArchiveFreeTotalBytes, whichever is more.
inline constexpr std::uint64_t kArchiveMaxRatio = 100;
inline constexpr std::uint64_t kArchiveFreeEntryBytes = std::uint64_t(64) << 20;
inline constexpr std::uint64_t kArchiveFreeTotalBytes = std::uint64_t(256) << 20;

// One unit of the filling: an archive entry or an external file.
struct FillPosition {
  bool external = false;
  std::uint64_t index = 0; // archive entries
  std::string entryName;   // the archive's name, or the external file's path
  std::string storeName;
  bool encrypted = false;
  std::uint64_t size = 0;
};

// The archive, open while its entries are read; one reader at a time, from
// any thread.
class StoreArchive {
public:
  StoreArchive() = default;
  ~StoreArchive();
  StoreArchive(const StoreArchive&) = delete;
  StoreArchive& operator=(const StoreArchive&) = delete;

  // Opens the archive where it lies in a file (`size` bytes from `offset`),
  // read through a buffer of its own. Throws std::runtime_error when it
  // cannot be opened.
  void openFileWindow(const std::string& path, std::uint64_t offset, std::uint64_t size);
  // Opens an archive held in memory (kept here while open).
  void openBuffer(std::string archive);
  // The entries to store, in archive order: folders and entries without a
  // name are left out. Throws std::runtime_error, naming the entry and
  // ending with "the archive is damaged", when an entry's recorded sizes do
  // not fit the archive or the limits above.
  std::vector<FillPosition> plan();
  // Inflates (and decrypts) one entry; nullopt once the archive is closed.
  // Throws std::runtime_error when its data differ from the directory or an
  // encrypted entry cannot be decrypted.
  std::optional<std::string> read(const FillPosition& pos, const std::string& password);
  // Gives back the file and the buffers; later reads find nothing.
  void close();

private:
  std::mutex mutex_;
  ::zip* archive_ = nullptr;
  std::uint64_t size_ = 0;
  std::string buffer_; // the archive of openBuffer
};

} // namespace brn
