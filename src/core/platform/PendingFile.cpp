#include "platform/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace brn::platform {

namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* chars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 8; ++i) s += chars[rng() % 36];
  return s;
}

} // namespace

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
  if (target_.find('\0') != std::string::npos) throwErrno(EINVAL, "Invalid file path");
  const std::filesystem::path t(target_);
  std::string folder = t.parent_path().string();
  if (folder.empty()) folder = ".";
  // Keep the temporary name within NAME_MAX even for long target names.
  std::string base = t.filename().string().substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = folder + "/." + base + "." + randomSuffix() + ".part";
    // 0666 and the umask give the file the permissions a plain create would.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) throwErrno(errno, target_);
  }
  throwErrno(EEXIST, target_);
}

PendingFile::~PendingFile() {
  if (!committed_) discard();
}

void PendingFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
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
  if (::close(fd_) != 0) {
    fd_ = -1;
    throwErrno(errno, target_);
  }
  fd_ = -1;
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
}

} // namespace brn::platform
