#include "platform/AtomicFile.h"

#include "platform/SystemError.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brn::platform {

namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links at the path itself (not in its folders), so that
// saving through a link updates the file it points to.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) throwLastError();
    link.resize(static_cast<size_t>(n));
    path = (!link.empty() && link.front() == '/') ? link : folderOf(path) + "/" + link;
  }
  throwSystemError(ELOOP);
}

std::string randomSuffix() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    for (auto& b : bytes) b = static_cast<unsigned char>(std::rand());
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : target_(followLinks(path)) {
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const std::string folder = folderOf(target_);
  const std::string base = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    temp_ = folder + "/." + base + ".tmp-" + randomSuffix();
    // New files get the usual 0666 less the umask, as any created file would.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) throwLastError();
  }
  if (fd_ < 0) throwSystemError(EEXIST);
  if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastError();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void AtomicFileWriter::setPermissions(unsigned mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) throwLastError();
}

void AtomicFileWriter::flushAndClose() {
  if (::fsync(fd_) != 0) throwLastError();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throwLastError();
}

void AtomicFileWriter::commit() {
  flushAndClose();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throwLastError();
  committed_ = true;
}

void AtomicFileWriter::commitWithoutReplacing() {
  flushAndClose();
  // A hard link is created only where no name exists yet.
  if (::link(temp_.c_str(), target_.c_str()) != 0) throwLastError();
  ::unlink(temp_.c_str());
  committed_ = true;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter writer(path);
  writer.write(bytes);
  writer.commit();
}

} // namespace brn::platform
