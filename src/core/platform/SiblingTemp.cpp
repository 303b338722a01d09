#include "platform/SiblingTemp.h"

#include "common/PathParts.h"

#include <openssl/rand.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace brn::platform {

namespace {

constexpr std::size_t kNameLimit = 200; // of the target's name inside the temporary name
constexpr std::size_t kRandomDigits = 16;
constexpr std::string_view kSuffix = ".tmp";

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "." + name + "." — what every temporary file of the target begins with.
std::string prefixFor(std::string_view targetName) {
  return "." + std::string(targetName.substr(0, kNameLimit)) + ".";
}

std::string randomDigits() {
  unsigned char bytes[kRandomDigits / 2];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  }
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Closes a descriptor on scope exit, keeping errno.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
    }
  }
};

} // namespace

bool isTempNameFor(std::string_view fileName, std::string_view targetName) {
  if (targetName.empty()) return false;
  const std::string prefix = prefixFor(targetName);
  if (fileName.size() != prefix.size() + kRandomDigits + kSuffix.size()) return false;
  if (fileName.substr(0, prefix.size()) != prefix) return false;
  if (fileName.substr(fileName.size() - kSuffix.size()) != kSuffix) return false;
  for (char c : fileName.substr(prefix.size(), kRandomDigits))
    if (!isLowerHex(c)) return false;
  return true;
}

std::size_t removeAbandonedTemps(const std::string& target) {
  const std::string_view name = pathparts::fileNamePart(target);
  if (name.empty()) return 0;
  const int savedErrno = errno;
  DIR* dir = ::opendir(folderOf(target).c_str());
  if (!dir) {
    errno = savedErrno;
    return 0;
  }
  const int dirFd = ::dirfd(dir);
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTempNameFor(entry->d_name, name)) continue;
    // No links are followed and nothing but a regular file is touched. A
    // file given the permissions of a write-only target opens for writing
    // only (without truncation: nothing is written through it).
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FdGuard file{::openat(dirFd, entry->d_name, O_RDONLY | kFlags)};
    if (file.fd < 0 && errno == EACCES) file.fd = ::openat(dirFd, entry->d_name, O_WRONLY | kFlags);
    if (file.fd < 0) continue;
    struct stat held {};
    if (::fstat(file.fd, &held) != 0 || !S_ISREG(held.st_mode)) continue;
    // A writer that is still running holds the lock; so does another
    // process that is removing this very file right now.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) continue;
    // Remove the name only while it still is the file that was locked.
    struct stat named {};
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  errno = savedErrno;
  return removed;
}

int createTempBeside(const std::string& target, std::string& tempPath, unsigned mode) {
  const std::string_view name = pathparts::fileNamePart(target);
  if (name.empty()) {
    errno = EISDIR;
    return -1;
  }
  removeAbandonedTemps(target);
  const std::string start = folderOf(target) + "/" + prefixFor(name);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string path = start + randomDigits() + std::string(kSuffix);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the creation and the lock, another writer of the same target
    // may have taken the new file for an abandoned one. It removes it only
    // while holding the lock, so: a lock that is held means the file is
    // going away, and a locked file without a name is gone already.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    // (Without lock support at all the writer goes on unlocked; nobody can
    // then take the lock to remove its file either.)
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    tempPath = std::move(path);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace brn::platform
