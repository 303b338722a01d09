#include "platform/DirectoryListing.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brn::platform {

namespace {

class DirHandle {
public:
  explicit DirHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~DirHandle() {
    if (dir_) ::closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  explicit operator bool() const { return dir_ != nullptr; }
  DIR* get() const { return dir_; }

private:
  DIR* dir_;
};

bool isDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string joinPath(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

enum class EntryKind { File, Folder, FolderLink };

// The entry's kind from the directory record when it says, else from the
// file system; links are judged by what they point to.
EntryKind kindOf(DIR* dir, const dirent* e) {
  if (e->d_type == DT_DIR) return EntryKind::Folder;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return EntryKind::File;
  struct stat st {};
  if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (!S_ISLNK(st.st_mode)) return EntryKind::File;
  if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) return EntryKind::FolderLink;
  return EntryKind::File;
}

void listInto(const std::string& folder, const FileMask& mask, bool allDirs, std::vector<std::string>& out,
              bool top) {
  DirHandle dir(folder);
  if (!dir) {
    if (top) throwLastError();
    return;
  }
  while (const dirent* e = ::readdir(dir.get())) {
    if (isDotEntry(e->d_name)) continue;
    switch (kindOf(dir.get(), e)) {
    case EntryKind::File:
      if (mask.matches(e->d_name)) out.push_back(joinPath(folder, e->d_name));
      break;
    case EntryKind::Folder:
      if (allDirs) listInto(joinPath(folder, e->d_name), mask, allDirs, out, false);
      break;
    case EntryKind::FolderLink: break;
    }
  }
}

// Lets the owner list and empty the folder (a real folder, never a link target).
void makeRemovable(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
}

void emptyFolder(const std::string& folder) {
  makeRemovable(folder);
  DirHandle dir(folder);
  if (!dir) throwLastError();
  while (const dirent* e = ::readdir(dir.get())) {
    if (isDotEntry(e->d_name)) continue;
    const std::string path = joinPath(folder, e->d_name);
    bool realFolder = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      realFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (realFolder) {
      emptyFolder(path);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
}

} // namespace

std::vector<std::string> listFiles(const std::string& folder, const FileMask& mask, bool allDirs) {
  std::vector<std::string> out;
  listInto(folder, mask, allDirs, out, true);
  return out;
}

FolderContents examineFolder(const std::string& folder) {
  DirHandle dir(folder);
  if (!dir) throwLastError();
  FolderContents contents;
  while (const dirent* e = ::readdir(dir.get())) {
    if (isDotEntry(e->d_name)) continue;
    if (kindOf(dir.get(), e) == EntryKind::File) contents.hasFiles = true;
    else contents.hasFolders = true;
  }
  return contents;
}

bool removeEmptyFolder(const std::string& folder) { return ::rmdir(folder.c_str()) == 0; }

void deleteTree(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  emptyFolder(path);
  ::rmdir(path.c_str());
}

} // namespace brn::platform
