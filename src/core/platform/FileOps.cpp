/*
 * Wraps POSIX calls for testing, reading, copying and moving files, and turns their errors into
 * exceptions, except in the yes-or-no tests and fileSizeOrZero(). Copies stream through copyInto()
 * into an AtomicFileWriter, and the target takes its new content only at the commit. A move tries
 * a rename first, then a hard link or a copy, depending on the error.
 */
#include "platform/FileOps.h"

#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace brn::platform {

namespace {

// Opens for reading; closes on scope exit.
class ReadFd {
public:
  explicit ReadFd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice, by which time its number may belong to another
  // file.
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

private:
  int fd_;
};

constexpr size_t kCopyPiece = 1 << 20;

// Streams a file's bytes into a writer, returning the source's permission bits.
unsigned copyInto(const std::string& source, AtomicFileWriter& out) {
  ReadFd in(source);
  if (!in) throwLastError();
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) throwLastError();
  std::string buffer(kCopyPiece, '\0');
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is simply repeated.
      if (errno == EINTR) continue;
      throwLastError();
    }
    if (n == 0) break;
    out.write(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
  // sticky.
  return st.st_mode & 07777;
}

} // namespace

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool dirExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentFolder(const std::string& path) {
  // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

void createFolders(const std::string& folder) {
  if (dirExists(folder)) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error(ec.message());
  // A call that reports no error is not taken as proof that a folder is there.
  if (!dirExists(folder)) throwSystemError(ENOTDIR);
}

void createParentFolders(const std::string& filePath) { createFolders(parentFolder(filePath)); }

// With a size the text ends "(20 bytes, limit 10)", without one "(more than 10 bytes)".
FileTooLargeError::FileTooLargeError(std::optional<std::uint64_t> size, std::uint64_t limit)
    : std::runtime_error("File is too large to read into the page (" +
                         (size ? std::to_string(*size) + " bytes, limit " : std::string("more than ")) +
                         std::to_string(limit) + (size ? ")" : " bytes)")) {}

std::string readFileBytes(const std::string& path, std::uint64_t maxBytes) {
  ReadFd in(path);
  if (!in) throwLastError();
  std::string bytes;
  struct stat st {};
  // The size serves only for an early refusal and to reserve memory; the loop below reads to the
  // end whatever it said, as a file may report 0 and still deliver data.
  if (::fstat(in.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
      throw FileTooLargeError(static_cast<std::uint64_t>(st.st_size), maxBytes);
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastError();
    }
    if (n == 0) break;
    // A file that grows while it is read, or one without an end.
    if (static_cast<std::uint64_t>(n) > maxBytes - bytes.size()) throw FileTooLargeError(std::nullopt, maxBytes);
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throwLastError();
}

void copyFileReplacing(const std::string& source, const std::string& destination) {
  // Asked before anything is written, since after the commit the destination would exist in either
  // case.
  const bool existed = fileExists(destination);
  AtomicFileWriter out(destination);
  const unsigned mode = copyInto(source, out);
  if (!existed) out.setPermissions(mode);
  out.commit();
}

void moveFileNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Saved at once, because later calls may overwrite errno.
  const int err = errno;
  if (err == EINVAL) {
    // The file system has no no-replace rename: a hard link cannot replace
    // either, and only then is the old name dropped.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return;
    }
    throwLastError();
  }
  if (err != EXDEV) throwSystemError(err);

  // Another file system: copy beside the target, then link it into place so
  // that a file appearing there meanwhile is still not replaced.
  struct stat st {};
  // lstat() does not follow links, so even a link with a missing target counts as existing. The
  // test spares a useless copy; commitWithoutReplacing() covers the time after it.
  if (::lstat(to.c_str(), &st) == 0) throwSystemError(EEXIST);
  {
    AtomicFileWriter out(to);
    out.setPermissions(copyInto(from, out));
    out.commitWithoutReplacing();
  }
  // The source goes only after the commit, so a failed copy leaves it in place; if this removal
  // fails, both files remain.
  removeFile(from);
}

// An empty file gives 0 too, so the result cannot tell it from one that cannot be opened.
std::int64_t fileSizeOrZero(const std::string& path) {
  ReadFd in(path);
  if (!in) return 0;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

} // namespace brn::platform
