#include "platform/InstanceFolder.h"

#include <sys/stat.h>

#include <cerrno>

namespace brn::platform {

namespace {

// Ours or root's, and where others may write, only with the sticky bit
// (nobody renames or removes another user's entry there).
bool canKeepPrivateFolder(const PathStatus& s, uint32_t self) {
  if (!s.exists || !s.isDirectory) return false;
  if (s.ownerUid != 0 && s.ownerUid != self) return false;
  return (s.mode & 022) == 0 || (s.mode & S_ISVTX) != 0;
}

} // namespace

PathStatus StatusOf(const std::string& path) {
  PathStatus s;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.isDirectory = S_ISDIR(st.st_mode);
  s.isSymlink = S_ISLNK(st.st_mode);
  s.isSocket = S_ISSOCK(st.st_mode);
  s.ownerUid = st.st_uid;
  s.mode = st.st_mode & 07777;
  return s;
}

const char* DescribeFolderVerdict(FolderVerdict v) {
  switch (v) {
  case FolderVerdict::Private: return "private";
  case FolderVerdict::Missing: return "missing";
  case FolderVerdict::Symlink: return "a symbolic link";
  case FolderVerdict::NotADirectory: return "not a folder";
  case FolderVerdict::ForeignOwner: return "owned by another user";
  case FolderVerdict::WrongMode: return "not of mode 0700";
  }
  return "unusable";
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

FolderVerdict CheckInstanceFolder(const PathStatus& status, uint32_t selfUid) {
  if (!status.exists) return FolderVerdict::Missing;
  if (status.isSymlink) return FolderVerdict::Symlink;
  if (!status.isDirectory) return FolderVerdict::NotADirectory;
  if (status.ownerUid != selfUid) return FolderVerdict::ForeignOwner;
  if ((status.mode & 0777) != 0700) return FolderVerdict::WrongMode;
  return FolderVerdict::Private;
}

std::string PerUserTempFolder(const std::string& tempFolder, uint32_t uid) {
  std::string base = WithoutTrailingSlashes(tempFolder);
  if (base == "/") base.clear();
  return base + "/brennimar-" + std::to_string(uid);
}

FolderProbe SystemFolderProbe() {
  return {StatusOf, [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }};
}

InstanceFolderChoice ChooseInstanceFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                          uint32_t selfUid, const FolderProbe& probe) {
  InstanceFolderChoice choice;
  // A relative path names no fixed place; the XDG rules say to ignore it.
  if (!runtimeFolder.empty() && runtimeFolder.front() == '/') {
    const std::string runtime = WithoutTrailingSlashes(runtimeFolder);
    const FolderVerdict v = CheckInstanceFolder(probe.status(runtime), selfUid);
    if (v == FolderVerdict::Private) {
      choice.folder = runtime;
      return choice;
    }
    choice.note = "XDG_RUNTIME_DIR " + runtime + " is " + DescribeFolderVerdict(v) + "; ";
  }
  if (tempFolder.empty() || tempFolder.front() != '/') {
    choice.note += "no temporary folder";
    return choice;
  }
  // "/." so that a temporary folder reached through a link is judged itself.
  std::string temp = WithoutTrailingSlashes(tempFolder);
  if (!canKeepPrivateFolder(probe.status((temp == "/" ? std::string() : temp) + "/."), selfUid)) {
    choice.note += "the temporary folder " + temp + " cannot keep a private folder";
    return choice;
  }
  const std::string own = PerUserTempFolder(temp, selfUid);
  probe.makeFolder(own);
  // Made now or found: either way only what lstat() shows now counts.
  const FolderVerdict v = CheckInstanceFolder(probe.status(own), selfUid);
  if (v == FolderVerdict::Private) {
    choice.folder = own;
    return choice;
  }
  choice.note += own + " is " + DescribeFolderVerdict(v);
  return choice;
}

InstanceFolderChoice ChooseInstanceFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                          uint32_t selfUid) {
  return ChooseInstanceFolder(runtimeFolder, tempFolder, selfUid, SystemFolderProbe());
}

SocketVerdict CheckInstanceSocket(const PathStatus& status, uint32_t selfUid) {
  if (!status.exists) return SocketVerdict::Free;
  if (status.isSocket && status.ownerUid == selfUid) return SocketVerdict::Ours;
  return SocketVerdict::TakenByOther;
}

bool PeerMayTalk(std::optional<uint32_t> peerUid, uint32_t selfUid) { return peerUid && *peerUid == selfUid; }

} // namespace brn::platform
