#include "platform/AtomicFile.h"

#include "platform/SiblingTemp.h"
#include "platform/SystemError.h"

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

} // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, FileAccess access) : target_(followLinks(path)) {
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const mode_t limit = access == FileAccess::OwnerOnly ? 07700 : 07777;
  // New files get the usual mode less the umask, as any created file would;
  // an existing file's bits are set exactly, whatever the umask.
  const mode_t mode = (exists ? existing.st_mode & 07777 : 0666) & limit;
  fd_ = createTempBeside(target_, temp_, mode);
  if (fd_ < 0) throwLastError();
  if (exists) (void)::fchmod(fd_, mode);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  if (fd_ >= 0) ::close(fd_);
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

void AtomicFileWriter::flush() {
  if (::fsync(fd_) != 0) throwLastError();
}

// The temporary file is renamed while still open: its lock, which tells
// other writers that it is not abandoned, lasts until it has its final name.
// The bytes are on disk by then, so closing cannot lose any.
void AtomicFileWriter::close() {
  ::close(fd_);
  fd_ = -1;
}

void AtomicFileWriter::commit() {
  flush();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throwLastError();
  committed_ = true;
  close();
}

void AtomicFileWriter::commitWithoutReplacing() {
  flush();
  // A hard link is created only where no name exists yet.
  if (::link(temp_.c_str(), target_.c_str()) != 0) throwLastError();
  ::unlink(temp_.c_str());
  committed_ = true;
  close();
}

void writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
  AtomicFileWriter writer(path, access);
  writer.write(bytes);
  writer.commit();
}

} // namespace brn::platform
