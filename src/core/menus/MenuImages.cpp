/*
 * Turns a page's image path into an index in the menus' image list, decoding a source again only
 * if it has no kept index. A path is first looked up by its own text; on a miss it is resolved to
 * a store entry or a disk file, and that source is looked up in a second map before any bytes are
 * read. Successful results go into both maps, so they must change only after decoding has worked.
 */
#include "menus/MenuImages.h"

#include "common/DebugLog.h"
#include "content/MemoryFileStore.h"
#include "platform/FileOps.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brn::menus {

namespace {

std::string backslashed(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// The cast matters: std::tolower is undefined for negative values, which a plain char holding a
// non-ASCII byte can have.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

// "/img/a.png" gives "/img/a.png", "\img\a.png", "img/a.png" and "img\a.png", in that order. A
// path without slashes yields the same name twice, which costs only a repeated look-up.
std::vector<std::string> storeCandidates(std::string_view path) {
  std::vector<std::string> out{std::string(path), backslashed(std::string(path))};
  if (!path.empty() && path.front() == '/') {
    out.emplace_back(path.substr(1));
    out.push_back(backslashed(std::string(path.substr(1))));
  }
  return out;
}

ImageSource resolveImage(const MemoryFileStore* store, const std::string& appFolder, const std::string& path) {
  if (path.empty()) return {};
  if (store)
    for (const auto& candidate : storeCandidates(path))
      if (const auto* entry = store->binaryFiles().find(candidate)) return {ImageSource::Store, entry->name};
  // Only regular files: a pipe or device would hold the window while it is read.
  const auto isFile = [](const std::string& p) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    return std::filesystem::is_regular_file(p, ec);
  };
  if (!appFolder.empty()) {
    // Plain concatenation, so the folder must bring its own trailing "/".
    const std::string beside = appFolder + path;
    if (isFile(beside)) return {ImageSource::Disk, beside};
  }
  if (isFile(path)) return {ImageSource::Disk, path};
  return {};
}

MenuImages::MenuImages(const MemoryFileStore* store, std::string appFolder, Decoder decode)
    : store_(store), appFolder_(std::move(appFolder)), decode_(std::move(decode)) {}

MenuImages::Result MenuImages::load(const std::string& path) {
  if (path.empty()) return {};
  debuglog::console("[IMG] LoadImageIntoCollection: START - ImagePath=\"" + path + "\"");
  // A hit skips resolving, so a file changed on disk later keeps its first picture.
  if (auto it = byPath_.find(path); it != byPath_.end()) return {it->second, false};
  try {
    const ImageSource source = resolveImage(store_, appFolder_, path);
    if (source.kind == ImageSource::None) {
      debuglog::console("[IMG] ResolveImagePath: not found - ImagePath=\"" + path + "\"");
      return {};
    }
    debuglog::console(std::string("[IMG] ResolveImagePath: Found ") +
                      (source.kind == ImageSource::Store ? "in VFS" : "on disk") + ", returning \"" + source.name +
                      "\"");
    // The prefix keeps a store name and a disk path with equal text apart. Store names differing
    // only in case share one entry; disk paths are compared exactly.
    const std::string key = source.kind == ImageSource::Store ? "s:" + lower(source.name) : "d:" + source.name;
    int index = -1;
    if (auto it = bySource_.find(key); it != bySource_.end()) {
      index = it->second;
    } else {
      std::string bytes;
      if (source.kind == ImageSource::Store) {
        const auto* entry = store_->binaryFiles().find(source.name);
        if (!entry) return {};
        bytes = entry->bytes;
      } else {
        bytes = platform::readFileBytes(source.name, kMaxMenuImageBytes);
      }
      index = decode_(bytes);
      // A negative index counts as a failure and returns before either map is touched, so the next
      // call decodes again.
      if (index < 0) return {-1, true};
      bySource_.emplace(key, index);
      debuglog::console("[IMG] LoadImageIntoCollection: Added to collection, new Count=" +
                        std::to_string(bySource_.size()));
    }
    byPath_.emplace(path, index);
    return {index, false};
  } catch (const std::exception& e) {
    debuglog::console("[IMG] LoadImageIntoCollection: FAILED - ImagePath=\"" + path + "\": " + e.what());
    return {-1, true};
  }
}

} // namespace brn::menus
