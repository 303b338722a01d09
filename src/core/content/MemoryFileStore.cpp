#include "content/MemoryFileStore.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/ContentCipher.h"
#include "content/DecryptionCheck.h"
#include "content/OverlayLocator.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brn {

// ---- StoreCollection ----

void StoreCollection::put(std::string name, std::string bytes) {
  std::string key = text::toLower(name);
  auto it = index_.find(key);
  if (bytes.empty()) {
    // An empty file is never held; storing one removes an entry of that name.
    if (it != index_.end()) {
      const size_t pos = it->second;
      entries_.erase(entries_.begin() + std::ptrdiff_t(pos));
      index_.erase(it);
      for (auto& [k, v] : index_)
        if (v > pos) --v;
    }
    return;
  }
  if (it != index_.end()) {
    entries_[it->second] = Entry{std::move(name), std::move(bytes)};
    return;
  }
  index_.emplace(std::move(key), entries_.size());
  entries_.push_back(Entry{std::move(name), std::move(bytes)});
}

const StoreCollection::Entry* StoreCollection::find(std::string_view name) const {
  auto it = index_.find(text::toLower(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

void StoreCollection::clear() {
  entries_.clear();
  index_.clear();
}

// ---- MemoryFileStore ----

std::string contentPasswordFor(const std::string& contentHash, const std::string& guid) {
  return text::trim(contentHash).empty() ? guid : contentHash;
}

void MemoryFileStore::clear() {
  text_.clear();
  binary_.clear();
}

bool MemoryFileStore::add(std::string name, std::string bytes) {
  // A name lives in one collection only: the file stored last wins, so that
  // content and bytes of a name always agree.
  if (text::isStoredAsText(bytes)) {
    binary_.put(name, {});
    text_.put(std::move(name), std::move(bytes));
    return true;
  }
  text_.put(name, {});
  binary_.put(std::move(name), std::move(bytes));
  return false;
}

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Base64 length of n bytes in 76-character lines separated by CR LF.
size_t base64Length(size_t n) {
  size_t chars = (n + 2) / 3 * 4;
  return chars + (chars ? (chars - 1) / 76 * 2 : 0);
}

// The first piece of an entry's buffer; larger entries grow it as their
// bytes arrive, so a recorded size alone never decides what is allocated.
constexpr uint64_t kFirstPiece = uint64_t(16) << 20;

[[noreturn]] void damaged(const std::string& entry, const std::string& what) {
  throw std::runtime_error("Archive entry " + entry + " " + what + ": the archive is damaged");
}

// Checks an entry's recorded sizes against the archive and the limits and
// adds its inflated size to `total`.
void checkEntrySizes(const std::string& entry, const zip_stat_t& st, uint64_t archiveSize, uint64_t& total) {
  if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) damaged(entry, "has no recorded size");
  if (st.comp_size > archiveSize)
    damaged(entry, "claims " + std::to_string(st.comp_size) + " packed bytes, more than the whole archive (" +
                       std::to_string(archiveSize) + " bytes)");
  // comp_size is at most the archive's size, so the products fit.
  if (st.size > kArchiveFreeEntryBytes && st.size > st.comp_size * kArchiveMaxRatio)
    damaged(entry, "inflates to " + std::to_string(st.size) + " bytes from " + std::to_string(st.comp_size) +
                       ", more than " + std::to_string(kArchiveMaxRatio) + " times its packed size");
  const uint64_t totalLimit = std::max(kArchiveFreeTotalBytes, archiveSize * kArchiveMaxRatio);
  if (st.size > totalLimit - std::min(total, totalLimit))
    damaged(entry, "brings the inflated size of the archive past " + std::to_string(totalLimit) + " bytes, more than " +
                       std::to_string(kArchiveMaxRatio) + " times its packed size");
  total += st.size;
}

// Inflates an entry of `recorded` bytes. The data must end exactly there:
// more or fewer bytes mean the archive is damaged.
std::string readEntry(zip_file_t* zf, const std::string& entry, uint64_t recorded) {
  std::string bytes(size_t(std::min(recorded, kFirstPiece)), '\0');
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done == recorded) {
        // Reading on to the end also lets the archive check the entry's checksum.
        char extra;
        const zip_int64_t n = zip_fread(zf, &extra, 1);
        if (n < 0) throw std::runtime_error("Cannot read archive entry " + entry + ": " + zip_file_strerror(zf));
        if (n > 0) damaged(entry, "holds more than its recorded " + std::to_string(recorded) + " bytes");
        break;
      }
      bytes.resize(size_t(std::min<uint64_t>(recorded, uint64_t(done) * 2)));
    }
    const zip_int64_t n = zip_fread(zf, bytes.data() + done, bytes.size() - done);
    if (n < 0) throw std::runtime_error("Cannot read archive entry " + entry + ": " + zip_file_strerror(zf));
    if (n == 0) break;
    done += size_t(n);
  }
  if (done != recorded) throw std::runtime_error("Archive entry is truncated: " + entry);
  return bytes;
}

} // namespace

bool MemoryFileStore::LoadZipFromExe(const std::string& exePath,
                                     const std::function<void(const std::string&)>& showMessage) {
  clear();
  debuglog::console("Loading zip from exe file: " + exePath);
  std::error_code ec;
  if (!fs::exists(exePath, ec)) {
    const std::string cwd = fs::current_path(ec).string();
    debuglog::write("ERROR: Exe file not found: " + exePath);
    debuglog::write("Current directory: " + cwd);
    if (showMessage) showMessage("Exe file not found: " + exePath + "\r\nCurrent dir: " + cwd);
    return false;
  }
  std::optional<std::string> overlay;
  if (!ExtractAppendedZipToStream(exePath, overlay)) {
    debuglog::write("ERROR: Failed to extract appended zip from: " + exePath);
    if (showMessage) showMessage("Failed to extract appended zip from: " + exePath);
    return false;
  }
  loadZipFromBuffer(std::move(*overlay));
  return true;
}

void MemoryFileStore::loadZipFromBuffer(std::string archive) {
  clear();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!src) throw std::runtime_error(std::string("Cannot read archive: ") + zip_error_strerror(&error));
  std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(src, ZIP_RDONLY, &error));
  if (!za) {
    zip_source_free(src);
    std::string msg = std::string("Cannot open archive: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(msg);
  }
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  debuglog::console("Zip opened successfully. File count: " + std::to_string(count));

  const auto statEntry = [&](zip_int64_t i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name)
      throw std::runtime_error(std::string("Cannot read archive entry: ") + zip_strerror(za.get()));
    return st;
  };
  const auto isFolder = [](std::string_view name) { return !name.empty() && name.back() == '/'; };

  // Every entry's recorded sizes are checked before anything is inflated.
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_stat_t st = statEntry(i);
    if (!isFolder(st.name)) checkEntrySizes(st.name, st, archive.size(), total);
  }

  DecryptionCheck decryption;
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_stat_t st = statEntry(i);
    const std::string entryName = st.name;
    if (isFolder(entryName)) {
      debuglog::console("Skipping directory: " + entryName);
      continue;
    }
    const bool encrypted = text::iendsWith(entryName, ".bnmx");
    std::string storeName = encrypted ? entryName.substr(0, entryName.size() - 5) : entryName;
    // No request can name an entry without a name ("", or ".bnmx" alone).
    if (storeName.empty()) {
      debuglog::console("Skipping entry without a name: " + entryName);
      continue;
    }
    if (encrypted)
      debuglog::console("Processing encrypted file: " + entryName + " -> " + storeName);

    // Inflate straight into the buffer the store will keep.
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(za.get(), zip_uint64_t(i), 0));
    if (!zf) throw std::runtime_error("Cannot open archive entry " + entryName + ": " + zip_strerror(za.get()));
    std::string bytes = readEntry(zf.get(), entryName, st.size);
    zf.reset();

    if (encrypted) {
      try {
        THTMLEncryption::decryptInPlace(bytes, contentPassword_);
      } catch (const std::exception& e) {
        // Too short to be an encrypted file: the archive is damaged.
        debuglog::write("ERROR: Failed to decrypt " + entryName + ": " + e.what());
        throw std::runtime_error("Cannot decrypt archive entry " + entryName + ": " + e.what());
      }
      decryption.add(storeName, bytes);
      const size_t n = bytes.size();
      if (add(storeName, std::move(bytes)))
        debuglog::write("Decrypted text file: " + entryName + " -> " + storeName + " (" + std::to_string(n) + " bytes)");
      else
        debuglog::write("Decrypted binary file: " + entryName + " -> " + storeName + " (" + std::to_string(n) +
                        " bytes, Base64: " + std::to_string(base64Length(n)) + " chars)");
    } else {
      const size_t n = bytes.size();
      if (add(storeName, std::move(bytes)))
        debuglog::write("Loaded text file: " + storeName + " (" + std::to_string(n) + " bytes)");
      else
        debuglog::write("Loaded binary file: " + storeName + " (" + std::to_string(n) +
                        " bytes,  Base64: " + std::to_string(base64Length(n)) + " chars)");
    }
  }
  if (decryption.contentPasswordWrong()) {
    clear();
    throw std::runtime_error("The packaged content cannot be decrypted: the content password of the settings "
                             "does not fit the archive (wrong password, or the settings or the archive are damaged)");
  }
  debuglog::write("Successfully loaded " + std::to_string(text_.size()) + " text files and " +
                  std::to_string(binary_.size()) + " binary files to memory VFS");
}

namespace {
// Depth first: the folder's *.mdvn files in listing order, then each subfolder.
void scanExternal(const fs::path& root, const fs::path& dir, const std::function<void(const fs::path&)>& onFile) {
  std::error_code ec;
  std::vector<fs::path> files, dirs;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tec;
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

void MemoryFileStore::LoadExternalEncryptedFiles(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    debuglog::write("LoadExternalEncryptedFiles: Directory not found: " + folder);
    return;
  }
  debuglog::write("Scanning for external encrypted (.mdvn) files in: " + folder);
  size_t loaded = 0;
  const fs::path root(folder);
  scanExternal(root, root, [&](const fs::path& file) {
    // Store names use "\" between folders, as archive names do.
    std::string rel = fs::relative(file, root, ec).generic_string();
    if (ec || rel.empty()) rel = file.filename().string();
    rel = text::replaceAll(rel, "/", "\\");
    std::string storeName = rel.substr(0, rel.size() - 5);
    if (storeName.empty()) {
      debuglog::write("Skipping external file without a name: " + file.string());
      return;
    }
    debuglog::write("Loading external encrypted file: " + file.string() + " -> " + storeName);
    try {
      // A link to a device or a pipe would never end.
      std::error_code fec;
      if (!fs::is_regular_file(file, fec)) throw std::runtime_error("Not a regular file");
      const uintmax_t size = fs::file_size(file, fec);
      if (fec) throw std::runtime_error("Cannot read the file size: " + fec.message());
      if (size > kMaxExternalFileBytes)
        throw std::runtime_error("File is too large (" + std::to_string(size) + " bytes, limit " +
                                 std::to_string(kMaxExternalFileBytes) + ")");
      std::ifstream in(file, std::ios::binary);
      if (!in) throw std::runtime_error("Cannot open file");
      std::string bytes(size_t(size), '\0');
      in.read(bytes.data(), std::streamsize(size));
      if (uintmax_t(in.gcount()) != size) throw std::runtime_error("Read error");
      THTMLEncryption::decryptInPlace(bytes, contentPassword_);
      const size_t n = bytes.size();
      if (add(storeName, std::move(bytes)))
        debuglog::write("Loaded external text file: " + storeName + " (" + std::to_string(n) + " bytes)");
      else
        debuglog::write("Loaded external binary file: " + storeName + " (" + std::to_string(n) + " bytes)");
      ++loaded;
    } catch (const std::exception& e) {
      debuglog::write("ERROR: Failed to decrypt external file " + file.string() + ": " + e.what());
    }
  });
  debuglog::write("Loaded " + std::to_string(loaded) + " external encrypted files");
}

StoreHit MemoryFileStore::lookup(std::string_view name) const {
  if (name.empty()) {
    debuglog::console("GetMemoryFileContent: NOT FOUND: (empty name)");
    return {};
  }
  if (auto* e = text_.find(name)) {
    debuglog::console("GetMemoryFileContent: Found direct text match: " + std::string(name));
    return {e, false};
  }
  if (auto* e = binary_.find(name)) {
    debuglog::console("GetMemoryFileContent: Found direct binary match: " + std::string(name));
    return {e, true};
  }
  const std::string normalized = text::replaceAll(name, "/", "\\");
  if (auto* e = text_.find(normalized)) {
    debuglog::console("GetMemoryFileContent: Found normalized text match: " + normalized);
    return {e, false};
  }
  if (auto* e = binary_.find(normalized)) {
    debuglog::console("GetMemoryFileContent: Found normalized binary match: " + normalized);
    return {e, true};
  }
  // Last resort: the first text entry whose name contains the requested one.
  // Listing every name is only worth its cost when someone reads the lines.
  debuglog::write("GetMemoryFileContent: Available files:");
  const auto& list = text_.entries();
  for (size_t i = 0; i < list.size(); ++i) {
    debuglog::write("  [" + std::to_string(i) + "] \"" + list[i].name + "\"");
    if (list[i].name.find(name) != std::string::npos) {
      debuglog::console("GetMemoryFileContent: Found partial match: " + list[i].name);
      return {&list[i], false};
    }
  }
  debuglog::console("GetMemoryFileContent: NOT FOUND: " + std::string(name));
  return {};
}

std::string MemoryFileStore::GetMemoryFileContent(std::string_view AFileName) const {
  debuglog::console("GetMemoryFileContent: Looking for \"" + std::string(AFileName) + "\" (Text: " +
                    std::to_string(text_.size()) + " files, Binary: " + std::to_string(binary_.size()) + " files)");
  StoreHit hit = lookup(AFileName);
  if (!hit) return {};
  return hit.binary ? text::base64Encode(hit.entry->bytes) : hit.entry->bytes;
}

std::optional<std::string> MemoryFileStore::GetMemoryFileStream(std::string_view AFileName) const {
  StoreHit hit = lookup(AFileName);
  if (!hit) return std::nullopt;
  return hit.entry->bytes;
}

bool MemoryFileStore::isBinaryName(std::string_view name) const {
  return binary_.find(name) || binary_.find(text::replaceAll(name, "/", "\\"));
}

} // namespace brn
