#pragma once
// Menu pictures: a page's image path is looked up in the packaged files
// first, then beside the executable, then on disk as given. Every picture
// is decoded once: the result is kept by the path the page gave and by the
// source it came from, so two paths naming one file share one entry.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brn {
class MemoryFileStore;
}

namespace brn::menus {

// Where a picture comes from.
struct ImageSource {
  enum Kind { None, Store, Disk } kind = None;
  std::string name; // the store name as stored, or the file path
};

// The store names tried for a path, in order: the path itself, with every
// "/" as "\", and, for a path beginning with "/", both forms without it.
std::vector<std::string> storeCandidates(std::string_view path);

// The store, the file beside the executable (appFolder ends with "/"), or
// the path itself when such a file exists; None otherwise.
ImageSource resolveImage(const MemoryFileStore* store, const std::string& appFolder, const std::string& path);

// Larger pictures are not read.
inline constexpr std::uint64_t kMaxMenuImageBytes = std::uint64_t(16) << 20;

class MenuImages {
public:
  // Decodes a picture's bytes and returns the index of its new entry in the
  // menus' image list; throws when the bytes are no picture.
  using Decoder = std::function<int(const std::string& bytes)>;

  MenuImages(const MemoryFileStore* store, std::string appFolder, Decoder decode);

  struct Result {
    int index = -1;      // into the image list; -1 for no picture
    bool failed = false; // found, but it could not be read or decoded
  };
  // Not found gives {-1, false}; failures are not kept, a later call tries again.
  Result load(const std::string& path);

  // How many pictures were decoded (for tests and the debug console).
  std::size_t decodedCount() const { return bySource_.size(); }

private:
  const MemoryFileStore* store_;
  std::string appFolder_;
  Decoder decode_;
  std::map<std::string, int> byPath_;   // the page's text → index
  std::map<std::string, int> bySource_; // "s:" + lower-case store name or "d:" + file path → index
};

} // namespace brn::menus
