#include "platform/PendingFile.h"

#include "platform/SiblingTemp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace brn::platform {

namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

} // namespace

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
  if (target_.find('\0') != std::string::npos) throwErrno(EINVAL, "Invalid file path");
  // 0666 and the umask give the file the permissions a plain create would.
  fd_ = createTempBeside(target_, temp_, 0666);
  if (fd_ < 0) throwErrno(errno, target_);
}

PendingFile::~PendingFile() {
  if (!committed_) discard();
}

void PendingFile::discard() noexcept {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PendingFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno, target_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
}

void PendingFile::commit(bool replace) {
  if (::fsync(fd_) != 0) throwErrno(errno, target_);
  // Renamed while still open, so the lock that marks the temporary file as
  // in use lasts until it has its final name (see SiblingTemp.h).
  if (replace) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno(errno, target_);
  } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error == EEXIST) throw TargetExistsError();
    if (error != EINVAL && error != ENOSYS) throwErrno(error, target_);
    // File systems without the no-replace rename: check, then rename.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0) throw TargetExistsError();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno(errno, target_);
  }
  committed_ = true;
  ::close(fd_);
  fd_ = -1;
}

} // namespace brn::platform
