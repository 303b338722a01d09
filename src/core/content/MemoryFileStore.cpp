#include "content/MemoryFileStore.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/ContentCipher.h"
#include "content/DecryptionCheck.h"
#include "content/OverlayLocator.h"

#include <zip.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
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

// One unit of the filling: an archive entry or an external file.
struct FillPosition {
  bool external = false;
  zip_uint64_t index = 0; // archive entries
  std::string entryName;  // the archive's name, or the external file's path
  std::string storeName;
  bool encrypted = false;
  uint64_t size = 0;
};

struct MemoryFileStore::Fill {
  // Guards the collections of the store: the filling thread writes them,
  // look-ups read them.
  mutable std::shared_mutex collections;
  // Guards the members below, down to the filling thread's own state.
  mutable std::mutex m;
  mutable std::condition_variable progress;
  std::vector<FillPosition> plan;
  size_t archivePositions = 0;                          // the archive's entries come first
  std::unordered_map<std::string, size_t> lastPosition; // lower-case store name → last position naming it
  std::map<size_t, std::shared_ptr<const StoreCollection::Entry>> prepared; // read early by a look-up
  size_t done = 0;                                      // positions stored, in order
  bool running = false;
  bool stop = false;
  std::chrono::milliseconds deferral{0}; // for the next LoadZipFromExe
  bool held = false;                      // the filling waits until heldUntil
  std::chrono::steady_clock::time_point heldUntil;
  std::optional<std::string> failure;
  std::vector<std::function<void(const std::string&)>> whenDone;
  std::thread worker;
  // The filling thread's own state.
  DecryptionCheck decryption;
  size_t externalLoaded = 0;
  // The archive, read in place; one reader at a time.
  mutable std::mutex zipMutex;
  zip_t* archive = nullptr;
  std::string buffer; // the archive of loadZipFromBuffer

  // Ends a running filling; the store is as empty as a new one afterwards.
  void reset() {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    progress.notify_all();
    if (worker.joinable()) worker.join();
    closeArchive();
    std::lock_guard lock(m);
    plan.clear();
    archivePositions = 0;
    lastPosition.clear();
    prepared.clear();
    done = 0;
    running = stop = held = false;
    failure.reset();
    whenDone.clear();
    decryption = DecryptionCheck();
    externalLoaded = 0;
  }
  void closeArchive() {
    std::lock_guard lock(zipMutex);
    if (archive) zip_discard(archive);
    archive = nullptr;
    buffer = std::string();
  }
  bool filling() const { return done < plan.size() && !failure; }
};

MemoryFileStore::MemoryFileStore() : fill_(std::make_unique<Fill>()) {}

MemoryFileStore::~MemoryFileStore() { fill_->reset(); }

MemoryFileStore::MemoryFileStore(MemoryFileStore&& other) noexcept : fill_(std::make_unique<Fill>()) {
  *this = std::move(other);
}

MemoryFileStore& MemoryFileStore::operator=(MemoryFileStore&& other) noexcept {
  if (this == &other) return *this;
  other.waitUntilFilled();
  other.fill_->reset();
  fill_->reset();
  text_ = std::move(other.text_);
  binary_ = std::move(other.binary_);
  contentPassword_ = std::move(other.contentPassword_);
  other.text_.clear();
  other.binary_.clear();
  return *this;
}

void MemoryFileStore::clear() {
  fill_->reset();
  std::unique_lock lock(fill_->collections);
  text_.clear();
  binary_.clear();
}

bool MemoryFileStore::add(std::string name, std::string bytes) {
  // A name lives in one collection only: the file stored last wins, so that
  // content and bytes of a name always agree.
  std::unique_lock lock(fill_->collections);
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

// Inflates (and decrypts) one archive entry; nullopt when the archive was
// closed because the filling has ended.
std::optional<std::string> readPosition(std::mutex& zipMutex, zip_t* const& archive, const FillPosition& pos,
                                        const std::string& password) {
  std::string bytes;
  {
    std::lock_guard lock(zipMutex);
    if (!archive) return std::nullopt;
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(archive, pos.index, 0));
    if (!zf) throw std::runtime_error("Cannot open archive entry " + pos.entryName + ": " + zip_strerror(archive));
    bytes = readEntry(zf.get(), pos.entryName, pos.size);
  }
  if (pos.encrypted) {
    try {
      THTMLEncryption::decryptInPlace(bytes, password);
    } catch (const std::exception& e) {
      // Too short to be an encrypted file: the archive is damaged.
      debuglog::write("ERROR: Failed to decrypt " + pos.entryName + ": " + e.what());
      throw std::runtime_error("Cannot decrypt archive entry " + pos.entryName + ": " + e.what());
    }
  }
  return bytes;
}

// Reads, decrypts and classifies one external file.
std::string readExternal(const FillPosition& pos, const std::string& password) {
  const fs::path file(pos.entryName);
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
  THTMLEncryption::decryptInPlace(bytes, password);
  return bytes;
}

// Opens the archive behind the source `makeSource` creates; the source is
// freed again when the archive cannot be opened.
template <class MakeSource>
zip_t* openArchive(MakeSource makeSource) {
  zip_error_t error;
  zip_error_init(&error);
  auto failure = [&error](const char* what) {
    std::runtime_error e(std::string(what) + zip_error_strerror(&error));
    zip_error_fini(&error);
    return e;
  };
  zip_source_t* src = makeSource(&error);
  if (!src) throw failure("Cannot read archive: ");
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!za) {
    zip_source_free(src);
    throw failure("Cannot open archive: ");
  }
  zip_error_fini(&error);
  return za;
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
  OverlayRange overlay;
  if (!FindAppendedZip(exePath, overlay)) {
    debuglog::write("ERROR: Failed to extract appended zip from: " + exePath);
    if (showMessage) showMessage("Failed to extract appended zip from: " + exePath);
    return false;
  }
  // The archive is read where it lies: a window of the executable file,
  // read entry by entry. (A memory map of the file was measured too: its
  // pages read count as the program's memory until given back, which put the
  // filling's peak at 1.18 times the content against 1.09 for this.)
  zip_t* za = openArchive([&](zip_error_t* error) {
    return zip_source_file_create(exePath.c_str(), overlay.offset, zip_int64_t(overlay.size), error);
  });
  {
    std::lock_guard lock(fill_->m);
    if (fill_->deferral.count() > 0) {
      fill_->held = true;
      fill_->heldUntil = std::chrono::steady_clock::now() + fill_->deferral;
      fill_->deferral = std::chrono::milliseconds(0);
    }
  }
  startFill(za, overlay.size);
  return true;
}

void MemoryFileStore::loadZipFromBuffer(std::string archive) {
  clear();
  fill_->buffer = std::move(archive);
  zip_t* za = nullptr;
  try {
    za = openArchive([this](zip_error_t* error) {
      return zip_source_buffer_create(fill_->buffer.data(), fill_->buffer.size(), 0, error);
    });
  } catch (...) {
    fill_->buffer = std::string();
    throw;
  }
  startFill(za, fill_->buffer.size());
  waitUntilFilled();
  if (auto failure = fillFailure()) throw std::runtime_error(*failure);
}

void MemoryFileStore::startFill(zip_t* za, uint64_t archiveSize) {
  Fill& f = *fill_;
  {
    std::lock_guard lock(f.zipMutex);
    f.archive = za;
  }
  const zip_int64_t count = zip_get_num_entries(za, 0);
  debuglog::console("Zip opened successfully. File count: " + std::to_string(count));

  const auto statEntry = [&](zip_int64_t i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name)
      throw std::runtime_error(std::string("Cannot read archive entry: ") + zip_strerror(za));
    return st;
  };
  // Every entry's recorded sizes are checked before anything is inflated;
  // the archive's directory is all that is read here.
  std::vector<FillPosition> plan;
  try {
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      const zip_stat_t st = statEntry(i);
      const std::string entryName = st.name;
      if (!entryName.empty() && entryName.back() == '/') {
        debuglog::console("Skipping directory: " + entryName);
        continue;
      }
      checkEntrySizes(entryName, st, archiveSize, total);
      FillPosition pos;
      pos.index = zip_uint64_t(i);
      pos.entryName = entryName;
      pos.encrypted = text::iendsWith(entryName, ".bnmx");
      pos.storeName = pos.encrypted ? entryName.substr(0, entryName.size() - 5) : entryName;
      pos.size = st.size;
      // No request can name an entry without a name ("", or ".bnmx" alone).
      if (pos.storeName.empty()) {
        debuglog::console("Skipping entry without a name: " + entryName);
        continue;
      }
      plan.push_back(std::move(pos));
    }
  } catch (...) {
    f.closeArchive();
    throw;
  }
  if (plan.empty()) {
    f.closeArchive();
    debuglog::write("Successfully loaded 0 text files and 0 binary files to memory VFS");
    return;
  }
  {
    std::lock_guard lock(f.m);
    for (size_t i = 0; i < plan.size(); ++i) f.lastPosition[text::toLower(plan[i].storeName)] = i;
    f.archivePositions = plan.size();
    f.plan = std::move(plan);
  }
  ensureWorker();
}

void MemoryFileStore::ensureWorker() {
  Fill& f = *fill_;
  std::unique_lock lock(f.m);
  if (f.running || !f.filling()) return;
  if (f.worker.joinable()) {
    lock.unlock();
    f.worker.join();
    lock.lock();
  }
  f.running = true;
  f.worker = std::thread([this] { runFill(); });
}

void MemoryFileStore::runFill() {
  Fill& f = *fill_;
  // A pause before each entry, for the tests that ask for files while the
  // store is still being filled (BRENNIMAR_TEST_FILL_DELAY_MS).
  static const int delayMs = [] {
    const char* v = std::getenv("BRENNIMAR_TEST_FILL_DELAY_MS");
    return v ? std::clamp(std::atoi(v), 0, 10000) : 0;
  }();
  // The filling gives way to the window and the browser starting beside it:
  // a look-up reads what it needs itself and does not wait for this thread.
  ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
  {
    std::unique_lock lock(f.m);
    if (f.held) f.progress.wait_until(lock, f.heldUntil, [&] { return !f.held || f.stop; });
    f.held = false;
  }
  for (;;) {
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    size_t p;
    bool lastOfPlan;
    FillPosition pos;
    std::shared_ptr<const StoreCollection::Entry> early;
    {
      std::lock_guard lock(f.m);
      if (f.stop || !f.filling()) break;
      p = f.done;
      pos = f.plan[p];
      lastOfPlan = p + 1 == f.plan.size();
      if (auto it = f.prepared.find(p); it != f.prepared.end()) early = it->second;
    }
    try {
      if (pos.external) {
        debuglog::write("Loading external encrypted file: " + pos.entryName + " -> " + pos.storeName);
        try {
          std::string bytes = readExternal(pos, contentPassword_);
          const size_t n = bytes.size();
          if (add(pos.storeName, std::move(bytes)))
            debuglog::write("Loaded external text file: " + pos.storeName + " (" + std::to_string(n) + " bytes)");
          else
            debuglog::write("Loaded external binary file: " + pos.storeName + " (" + std::to_string(n) + " bytes)");
          ++f.externalLoaded;
        } catch (const std::exception& e) {
          debuglog::write("ERROR: Failed to decrypt external file " + pos.entryName + ": " + e.what());
        }
      } else {
        if (pos.encrypted) debuglog::write("Processing encrypted file: " + pos.entryName + " -> " + pos.storeName);
        std::string bytes;
        if (early) bytes = early->bytes;
        else if (auto read = readPosition(f.zipMutex, f.archive, pos, contentPassword_)) bytes = std::move(*read);
        else throw std::runtime_error("The archive was closed while it was read");
        if (pos.encrypted) f.decryption.add(pos.storeName, bytes);
        const size_t n = bytes.size();
        const bool isText = add(pos.storeName, std::move(bytes));
        if (pos.encrypted)
          debuglog::write((isText ? "Decrypted text file: " : "Decrypted binary file: ") + pos.entryName + " -> " +
                          pos.storeName + " (" + std::to_string(n) +
                          (isText ? " bytes)" : " bytes, Base64: " + std::to_string(base64Length(n)) + " chars)"));
        else
          debuglog::write((isText ? "Loaded text file: " : "Loaded binary file: ") + pos.storeName + " (" +
                          std::to_string(n) +
                          (isText ? " bytes)" : " bytes,  Base64: " + std::to_string(base64Length(n)) + " chars)"));
      }
      if (!pos.external && p + 1 == f.archivePositions) {
        f.closeArchive();
        if (f.decryption.contentPasswordWrong()) {
          {
            std::unique_lock lock(f.collections);
            text_.clear();
            binary_.clear();
          }
          throw std::runtime_error("The packaged content cannot be decrypted: the content password of the settings "
                                   "does not fit the archive (wrong password, or the settings or the archive are "
                                   "damaged)");
        }
        debuglog::write("Successfully loaded " + std::to_string(textCount()) + " text files and " +
                        std::to_string(binaryCount()) + " binary files to memory VFS");
      }
      if (pos.external && lastOfPlan) {
        debuglog::write("Loaded " + std::to_string(f.externalLoaded) + " external encrypted files");
        f.externalLoaded = 0;
      }
    } catch (const std::exception& e) {
      std::lock_guard lock(f.m);
      f.failure = e.what();
      break;
    }
    {
      std::lock_guard lock(f.m);
      f.done = p + 1;
      f.prepared.erase(p);
    }
    f.progress.notify_all();
  }
  f.closeArchive();
  std::vector<std::function<void(const std::string&)>> callbacks;
  std::string failure;
  {
    std::lock_guard lock(f.m);
    f.running = false;
    f.prepared.clear();
    if (!f.filling()) callbacks.swap(f.whenDone);
    failure = f.failure.value_or(std::string());
  }
  f.progress.notify_all();
  for (auto& done : callbacks) done(failure);
}

void MemoryFileStore::deferFilling(std::chrono::milliseconds atMost) {
  std::lock_guard lock(fill_->m);
  fill_->deferral = atMost;
}

void MemoryFileStore::releaseFilling() {
  {
    std::lock_guard lock(fill_->m);
    fill_->held = false;
  }
  fill_->progress.notify_all();
}

void MemoryFileStore::waitUntilFilled() const {
  Fill& f = *fill_;
  std::unique_lock lock(f.m);
  if (f.worker.joinable() && f.worker.get_id() == std::this_thread::get_id()) return;
  if (f.held) {
    f.held = false;
    f.progress.notify_all();
  }
  f.progress.wait(lock, [&] { return !f.running || !f.filling(); });
}

std::optional<std::string> MemoryFileStore::fillFailure() const {
  std::lock_guard lock(fill_->m);
  return fill_->failure;
}

void MemoryFileStore::whenFilled(std::function<void(const std::string& failure)> done) {
  Fill& f = *fill_;
  std::string failure;
  {
    std::lock_guard lock(f.m);
    if (f.running || f.filling()) {
      f.whenDone.push_back(std::move(done));
      return;
    }
    failure = f.failure.value_or(std::string());
  }
  done(failure);
}

size_t MemoryFileStore::textCount() const {
  std::shared_lock lock(fill_->collections);
  return text_.size();
}

size_t MemoryFileStore::binaryCount() const {
  std::shared_lock lock(fill_->collections);
  return binary_.size();
}

const StoreCollection& MemoryFileStore::textFiles() const {
  waitUntilFilled();
  return text_;
}

const StoreCollection& MemoryFileStore::binaryFiles() const {
  waitUntilFilled();
  return binary_;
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
  // The names are found now; the files are read after the archive's entries.
  std::vector<FillPosition> found;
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
    FillPosition pos;
    pos.external = true;
    pos.entryName = file.string();
    pos.storeName = std::move(storeName);
    found.push_back(std::move(pos));
  });
  Fill& f = *fill_;
  {
    std::lock_guard lock(f.m);
    if (f.failure) return;
    for (auto& pos : found) {
      f.lastPosition[text::toLower(pos.storeName)] = f.plan.size();
      f.plan.push_back(std::move(pos));
    }
  }
  if (found.empty()) {
    debuglog::write("Loaded 0 external encrypted files");
    return;
  }
  ensureWorker();
}

StoreHit MemoryFileStore::findKey(const std::string& key) const {
  Fill& f = *fill_;
  size_t p;
  FillPosition pos;
  std::shared_ptr<const StoreCollection::Entry> early;
  {
    std::unique_lock lock(f.m);
    auto last = f.lastPosition.find(key);
    if (last == f.lastPosition.end() || !f.filling() || f.done > last->second) return {};
    p = last->second;
    pos = f.plan[p];
    if (f.plan[p].external) {
      // External files are few and read in their turn.
      f.held = false;
      f.progress.notify_all();
      f.progress.wait(lock, [&] { return f.done > p || !f.filling() || !f.running; });
      return {};
    }
    if (auto it = f.prepared.find(p); it != f.prepared.end()) early = it->second;
  }
  if (!early) {
    // The entry that decides this name is read now, ahead of the filling.
    std::optional<std::string> bytes;
    try {
      bytes = readPosition(f.zipMutex, f.archive, pos, contentPassword_);
    } catch (const std::exception&) {
      std::unique_lock lock(f.m);
      if (f.done > p) return {}; // the filling stored it meanwhile
      throw;
    }
    if (!bytes) return {}; // the filling has ended meanwhile
    auto entry = std::make_shared<StoreCollection::Entry>(StoreCollection::Entry{pos.storeName, std::move(*bytes)});
    std::lock_guard lock(f.m);
    if (f.done > p) return {};
    early = f.prepared.emplace(p, std::move(entry)).first->second;
  }
  StoreHit hit;
  hit.held = early;
  // Stored empty, the name is absent; otherwise it lies where its bytes put it.
  if (!early->bytes.empty()) {
    hit.entry = early.get();
    hit.binary = !text::isStoredAsText(early->bytes);
  }
  return hit;
}

StoreHit MemoryFileStore::lookup(std::string_view name) const {
  if (name.empty()) {
    debuglog::console("GetMemoryFileContent: NOT FOUND: (empty name)");
    return {};
  }
  bool filling;
  {
    std::lock_guard lock(fill_->m);
    filling = fill_->filling();
  }
  if (!filling) return lookupFilled(name, false);
  // While filling: the direct and the normalized name are each decided by
  // the last entry that names them. An early read that finds the name
  // absent, or a name whose entries are all stored, goes on as usual.
  const std::string normalized = text::replaceAll(name, "/", "\\");
  const std::string direct = text::toLower(name);
  std::vector<std::string> keys{direct};
  if (text::toLower(normalized) != direct) keys.push_back(text::toLower(normalized));
  for (const std::string& key : keys) {
    StoreHit hit = findKey(key);
    if (hit.held) {
      if (!hit.entry) continue;
      debuglog::console(std::string("GetMemoryFileContent: Found ") + (key == direct ? "direct " : "normalized ") +
                        (hit.binary ? "binary" : "text") + " match: " + hit.entry->name);
      return hit;
    }
    StoreHit stored;
    {
      std::shared_lock lock(fill_->collections);
      if (const auto* e = text_.find(key)) stored = {e, false, std::make_shared<StoreCollection::Entry>(*e)};
      else if (const auto* b = binary_.find(key)) stored = {b, true, std::make_shared<StoreCollection::Entry>(*b)};
    }
    if (stored) {
      stored.entry = stored.held.get();
      debuglog::console(std::string("GetMemoryFileContent: Found ") + (key == direct ? "direct " : "normalized ") +
                        (stored.binary ? "binary" : "text") + " match: " + stored.entry->name);
      return stored;
    }
  }
  // The partial step looks at every text name: it waits for all of them.
  waitUntilFilled();
  return lookupFilled(name, true);
}

StoreHit MemoryFileStore::lookupFilled(std::string_view name, bool copy) const {
  std::shared_lock lock(fill_->collections);
  const auto hitFor = [copy](const StoreCollection::Entry* e, bool binary) {
    StoreHit hit{e, binary, nullptr};
    if (copy) {
      hit.held = std::make_shared<StoreCollection::Entry>(*e);
      hit.entry = hit.held.get();
    }
    return hit;
  };
  if (auto* e = text_.find(name)) {
    debuglog::console("GetMemoryFileContent: Found direct text match: " + std::string(name));
    return hitFor(e, false);
  }
  if (auto* e = binary_.find(name)) {
    debuglog::console("GetMemoryFileContent: Found direct binary match: " + std::string(name));
    return hitFor(e, true);
  }
  const std::string normalized = text::replaceAll(name, "/", "\\");
  if (auto* e = text_.find(normalized)) {
    debuglog::console("GetMemoryFileContent: Found normalized text match: " + normalized);
    return hitFor(e, false);
  }
  if (auto* e = binary_.find(normalized)) {
    debuglog::console("GetMemoryFileContent: Found normalized binary match: " + normalized);
    return hitFor(e, true);
  }
  // Last resort: the first text entry whose name contains the requested one.
  // Listing every name is only worth its cost when someone reads the lines.
  debuglog::write("GetMemoryFileContent: Available files:");
  const auto& list = text_.entries();
  for (size_t i = 0; i < list.size(); ++i) {
    debuglog::write("  [" + std::to_string(i) + "] \"" + list[i].name + "\"");
    if (list[i].name.find(name) != std::string::npos) {
      debuglog::console("GetMemoryFileContent: Found partial match: " + list[i].name);
      return hitFor(&list[i], false);
    }
  }
  debuglog::console("GetMemoryFileContent: NOT FOUND: " + std::string(name));
  return {};
}

std::string MemoryFileStore::GetMemoryFileContent(std::string_view AFileName) const {
  debuglog::console("GetMemoryFileContent: Looking for \"" + std::string(AFileName) + "\" (Text: " +
                    std::to_string(textCount()) + " files, Binary: " + std::to_string(binaryCount()) + " files)");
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
  waitUntilFilled();
  std::shared_lock lock(fill_->collections);
  return binary_.find(name) || binary_.find(text::replaceAll(name, "/", "\\"));
}

} // namespace brn
