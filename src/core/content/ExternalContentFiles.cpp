/*
 * Finds encrypted *.mdvn files under a folder and later loads them one at a time.
 * findExternalFiles reads no contents: it records each file's disk path and store name in a
 * FillPosition. readExternalFile takes such a record, opens the path in it and returns the
 * decrypted bytes.
 */
#include "content/ExternalContentFiles.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/ContentCipher.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brn {
namespace {

// Depth first: the folder's *.mdvn files in listing order, then each subfolder.
void scanExternal(const fs::path& root, const fs::path& dir, const std::function<void(const fs::path&)>& onFile) {
  // A folder that cannot be listed ends its own loop quietly; what was found so far is still
  // reported.
  std::error_code ec;
  std::vector<fs::path> files, dirs;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tec;
    // Follows links, so a linked folder lands in `dirs` and is sorted out below.
    if (it->is_directory(tec)) dirs.push_back(it->path());
    else if (text::iendsWith(it->path().filename().string(), ".mdvn")) files.push_back(it->path());
  }
  for (const auto& f : files) onFile(f);
  for (const auto& d : dirs) {
    std::error_code lec;
    if (fs::is_symlink(d, lec)) continue; // a link cycle must not trap the scan
    scanExternal(root, d, onFile);
  }
}

} // namespace

std::vector<FillPosition> findExternalFiles(const std::string& folder) {
  std::vector<FillPosition> found;
  std::error_code ec;
  const fs::path root(folder);
  scanExternal(root, root, [&](const fs::path& file) {
    // Store names use "\" between folders, as archive names do.
    std::string rel = fs::relative(file, root, ec).generic_string();
    if (ec || rel.empty()) rel = file.filename().string();
    rel = text::replaceAll(rel, "/", "\\");
    // Cuts the 5 characters of ".mdvn": "skins/Main.html.mdvn" becomes "skins\Main.html".
    std::string storeName = rel.substr(0, rel.size() - 5);
    // A file called just ".mdvn" directly in the root folder ends up here.
    if (storeName.empty()) {
      debuglog::write("Skipping external file without a name: " + file.string());
      return;
    }
    FillPosition pos;
    pos.external = true;
    pos.entryName = file.string();
    pos.storeName = std::move(storeName);
    found.push_back(std::move(pos));
  });
  return found;
}

std::string readExternalFile(const FillPosition& pos, const std::string& password) {
  const fs::path file(pos.entryName);
  // A link to a device or a pipe would never end.
  std::error_code fec;
  // A missing file fails here too, since the error_code form returns false instead of throwing.
  if (!fs::is_regular_file(file, fec)) throw std::runtime_error("Not a regular file");
  const uintmax_t size = fs::file_size(file, fec);
  if (fec) throw std::runtime_error("Cannot read the file size: " + fec.message());
  // Tested before the buffer is allocated at the file's full size.
  if (size > kMaxExternalFileBytes)
    throw std::runtime_error("File is too large (" + std::to_string(size) + " bytes, limit " +
                             std::to_string(kMaxExternalFileBytes) + ")");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file");
  std::string bytes(size_t(size), '\0');
  in.read(bytes.data(), std::streamsize(size));
  // Catches a file that became shorter after its size was taken.
  if (uintmax_t(in.gcount()) != size) throw std::runtime_error("Read error");
  THTMLEncryption::decryptInPlace(bytes, password);
  return bytes;
}

} // namespace brn
