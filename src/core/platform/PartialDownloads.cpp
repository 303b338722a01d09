#include "platform/PartialDownloads.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brn::platform {

namespace {

constexpr std::string_view kSuffix = ".partial";

std::vector<std::string> readNames(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
    if (text.size() > (1u << 22)) break; // no record of ours is that long
  }
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) names.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return names;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

bool removeOwnFile(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  const int savedErrno = errno;
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  bool removed = false;
  if (fd >= 0) {
    struct stat held {}, named {};
    // Remove the name only while it still is the file that was checked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
  }
  errno = savedErrno;
  return removed;
}

PartialDownloadRecord::PartialDownloadRecord(const std::string& folder) {
  if (folder.empty()) return;
  // The folders on the way too (made private as well).
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  path_ = folder + "/" + std::to_string(::getpid()) + std::string(kSuffix);
  // A record of an earlier process with our number is not ours to reuse
  // while its files are unknown: it is swept first by whoever starts.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  // Whatever an earlier process of the same number left in it goes now.
  for (const std::string& name : readNames(fd)) removeOwnFile(name);
  fd_ = fd;
  write();
}

PartialDownloadRecord::~PartialDownloadRecord() {
  if (fd_ < 0) return;
  // Every download has ended or had its files removed by now; a record left
  // with names would be swept by the next start all the same.
  if (files_.empty()) ::unlink(path_.c_str());
  ::close(fd_);
}

void PartialDownloadRecord::write() {
  if (fd_ < 0) return;
  std::string text;
  for (const std::string& file : files_) {
    text += file;
    text += '\0';
  }
  // Rewritten in place: the lock belongs to this very file.
  if (::ftruncate(fd_, 0) != 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  ::fdatasync(fd_);
}

void PartialDownloadRecord::add(const std::string& file) {
  if (file.empty() || file.find('\0') != std::string::npos || !files_.insert(file).second) return;
  write();
}

void PartialDownloadRecord::forget(const std::string& file) {
  if (files_.erase(file)) write();
}

std::size_t PartialDownloadRecord::removeAll() {
  std::size_t removed = 0;
  for (const std::string& file : files_)
    if (removeOwnFile(file)) ++removed;
  files_.clear();
  write();
  return removed;
}

std::size_t removeAbandonedPartials(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int dirFd = ::dirfd(dir);
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!endsWith(entry->d_name, kSuffix)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    // A running program holds its record locked.
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    for (const std::string& name : readNames(fd))
      if (removeOwnFile(name)) ++removed;
    struct stat named {};
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

} // namespace brn::platform
