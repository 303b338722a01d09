#include "platform/AppTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace brn::platform {

namespace {

class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

int openFolderAt(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Folders nested deeper than this are left (each level holds a descriptor).
constexpr int kMaxDepth = 128;

// Empties the open folder `folder`. Entries are judged by fstatat without
// following links, and a subfolder is entered only through openat with
// O_NOFOLLOW, so a link always goes as the link itself.
void removeContents(int folder, int depth) {
  const int listed = ::dup(folder);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kMaxDepth) continue;
      int fd = openFolderAt(folder, name.c_str());
      // A folder of ours that we cannot read (mode 0000, say) is opened up first.
      if (fd < 0 && errno == EACCES && ::fchmodat(folder, name.c_str(), 0700, AT_SYMLINK_NOFOLLOW) == 0)
        fd = openFolderAt(folder, name.c_str());
      if (fd < 0) continue;
      const Descriptor sub(fd);
      removeContents(sub.get(), depth + 1);
      ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

} // namespace

AppTempFolderProbe SystemAppTempFolderProbe() {
  return {SystemFolderProbe(), [](const std::string& pattern) {
            std::string path = pattern;
            return ::mkdtemp(path.data()) ? path : std::string();
          }};
}

bool IsPlainFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  return !blank(name.front()) && !blank(name.back());
}

AppTempFolderChoice ChooseAppTempFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                        uint32_t selfUid, const std::string& appId, const AppTempFolderProbe& probe) {
  AppTempFolderChoice choice;
  const InstanceFolderChoice own = ChooseInstanceFolder(runtimeFolder, tempFolder, selfUid, probe.folders);
  choice.note = own.note;
  if (!own.folder.empty() && IsPlainFolderName(appId)) {
    const std::string folder = own.folder + "/" + appId;
    probe.folders.makeFolder(folder);
    const FolderVerdict v = CheckInstanceFolder(probe.folders.status(folder), selfUid);
    if (v == FolderVerdict::Private) {
      choice.folder = folder;
      return choice;
    }
    if (!choice.note.empty()) choice.note += "; ";
    choice.note += folder + " is " + DescribeFolderVerdict(v);
  } else if (!own.folder.empty()) {
    if (!choice.note.empty()) choice.note += "; ";
    choice.note += "the application's identity is not a plain folder name";
  }
  if (tempFolder.empty() || tempFolder.front() != '/') return choice;
  std::string temp = WithoutTrailingSlashes(tempFolder);
  if (temp == "/") temp.clear();
  // mkdtemp makes a new name with mode 0700 or fails; nobody can have
  // prepared it, and in a sticky folder nobody else can rename it away.
  const std::string fresh = probe.makeFresh(temp + "/brennimar-" + std::to_string(selfUid) + "-XXXXXX");
  if (fresh.empty()) {
    choice.note += "; no fresh folder could be made in " + (temp.empty() ? std::string("/") : temp);
    return choice;
  }
  const FolderVerdict v = CheckInstanceFolder(probe.folders.status(fresh), selfUid);
  if (v == FolderVerdict::Private) {
    choice.folder = fresh;
    return choice;
  }
  choice.note += "; " + fresh + " is " + DescribeFolderVerdict(v);
  return choice;
}

AppTempFolderChoice ChooseAppTempFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                        uint32_t selfUid, const std::string& appId) {
  return ChooseAppTempFolder(runtimeFolder, tempFolder, selfUid, appId, SystemAppTempFolderProbe());
}

bool RemoveFolderWithoutFollowingLinks(const std::string& path, uint32_t selfUid) {
  const std::string full = WithoutTrailingSlashes(path);
  if (full.empty() || full == "/") return false;
  const auto slash = full.rfind('/');
  const std::string parentPath = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;

  Descriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) return false;
  // A link or anything but a folder fails here (ELOOP, ENOTDIR) and stays.
  Descriptor folder(openFolderAt(parent.get(), name.c_str()));
  if (folder.get() < 0) return false;
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0 || st.st_uid != selfUid) return false;
  removeContents(folder.get(), 0);
  return ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace brn::platform
