#include "content/StoreArchive.h"

#include "common/DebugLog.h"
#include "common/Text.h"
#include "content/ContentCipher.h"

#include <zip.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

namespace brn {
namespace {

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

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

// A window of a file as a libzip source, read through a buffer of its own.
// libzip reads an entry in pieces of a few kilobytes and seeks before each;
// its own file source makes that two system calls a piece, this one a read
// per kBufferBytes. (A memory map of the file was measured too: its pages
// read count as the program's memory until given back, which put the
// filling's peak at 1.18 times the content against 1.09 for reading.)
class FileWindowSource {
public:
  static constexpr size_t kBufferBytes = size_t(256) << 10;

  static zip_source_t* create(const std::string& path, uint64_t offset, uint64_t size, zip_error_t* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      zip_error_set(error, ZIP_ER_OPEN, errno);
      return nullptr;
    }
    auto* self = new FileWindowSource(fd, offset, size);
    zip_source_t* src = zip_source_function_create(&FileWindowSource::command, self, error);
    if (!src) delete self;
    return src;
  }

private:
  FileWindowSource(int fd, uint64_t offset, uint64_t size) : fd_(fd), offset_(offset), size_(size) {
    zip_error_init(&error_);
  }
  ~FileWindowSource() {
    zip_error_fini(&error_);
    ::close(fd_);
  }

  static zip_int64_t command(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<FileWindowSource*>(state);
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        self->position_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return self->read(static_cast<char*>(data), len);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error_);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = self->size_;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error_, data, len);
      case ZIP_SOURCE_FREE:
        delete self;
        return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(self->position_, self->size_, data, len, &self->error_);
        if (to < 0) return -1;
        self->position_ = uint64_t(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return zip_int64_t(self->position_);
      case ZIP_SOURCE_SUPPORTS:
        // Open, read, close, stat, error, free, seek, tell and supports.
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t read(char* out, uint64_t len) {
    len = std::min(len, size_ - std::min(position_, size_));
    uint64_t done = 0;
    while (done < len) {
      const uint64_t at = position_ + done;
      if (at < bufferStart_ || at >= bufferStart_ + buffer_.size()) {
        if (!fillBuffer(at)) return -1;
        if (buffer_.empty()) break; // the file ends early: the archive will say what is missing
      }
      const uint64_t from = at - bufferStart_;
      const uint64_t n = std::min<uint64_t>(len - done, buffer_.size() - from);
      std::copy_n(buffer_.data() + from, n, out + done);
      done += n;
    }
    position_ += done;
    return zip_int64_t(done);
  }

  bool fillBuffer(uint64_t at) {
    buffer_.resize(size_t(std::min<uint64_t>(kBufferBytes, size_ - at)));
    size_t got = 0;
    while (got < buffer_.size()) {
      const ssize_t n = ::pread(fd_, buffer_.data() + got, buffer_.size() - got, off_t(offset_ + at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        zip_error_set(&error_, ZIP_ER_READ, errno);
        buffer_.clear();
        return false;
      }
      if (n == 0) break;
      got += size_t(n);
    }
    buffer_.resize(got);
    bufferStart_ = at;
    return true;
  }

  int fd_;
  uint64_t offset_, size_;
  uint64_t position_ = 0;
  std::string buffer_;
  uint64_t bufferStart_ = 0;
  zip_error_t error_;
};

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

StoreArchive::~StoreArchive() { close(); }

void StoreArchive::openFileWindow(const std::string& path, uint64_t offset, uint64_t size) {
  close();
  zip_t* za = openArchive([&](zip_error_t* error) { return FileWindowSource::create(path, offset, size, error); });
  std::lock_guard lock(mutex_);
  archive_ = za;
  size_ = size;
}

void StoreArchive::openBuffer(std::string archive) {
  close();
  std::lock_guard lock(mutex_);
  buffer_ = std::move(archive);
  try {
    archive_ = openArchive(
        [this](zip_error_t* error) { return zip_source_buffer_create(buffer_.data(), buffer_.size(), 0, error); });
  } catch (...) {
    buffer_ = std::string();
    throw;
  }
  size_ = buffer_.size();
}

std::vector<FillPosition> StoreArchive::plan() {
  std::lock_guard lock(mutex_);
  std::vector<FillPosition> plan;
  if (!archive_) return plan;
  zip_t* za = archive_;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  debuglog::console("Zip opened successfully. File count: " + std::to_string(count));
  // Every entry's recorded sizes are checked before anything is inflated;
  // the archive's directory is all that is read here.
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name)
      throw std::runtime_error(std::string("Cannot read archive entry: ") + zip_strerror(za));
    const std::string entryName = st.name;
    if (!entryName.empty() && entryName.back() == '/') {
      debuglog::console("Skipping directory: " + entryName);
      continue;
    }
    checkEntrySizes(entryName, st, size_, total);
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
  return plan;
}

std::optional<std::string> StoreArchive::read(const FillPosition& pos, const std::string& password) {
  std::string bytes;
  {
    std::lock_guard lock(mutex_);
    if (!archive_) return std::nullopt;
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(archive_, pos.index, 0));
    if (!zf) throw std::runtime_error("Cannot open archive entry " + pos.entryName + ": " + zip_strerror(archive_));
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

void StoreArchive::close() {
  std::lock_guard lock(mutex_);
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  size_ = 0;
  buffer_ = std::string();
}

} // namespace brn
