#pragma once
// Where the single-instance socket may live, whose socket file there may be
// used, and who may talk over it. Whoever can create an entry in the folder
// can listen under the instance name first and receive the arguments of
// every later start, so only a folder no other user can write is used: the
// runtime folder when it is ours with mode 0700 (as the XDG rules require),
// else a folder of our own in the temporary folder. The judgements work on
// what lstat() reports, so every case can be tested without preparing it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brn::platform {

// What lstat() says about a path (links are not followed).
struct PathStatus {
  bool exists = false;
  bool isDirectory = false;
  bool isSymlink = false;
  bool isSocket = false;
  uint32_t ownerUid = 0;
  uint32_t mode = 0; // permission bits, with the sticky bit
};

PathStatus StatusOf(const std::string& path);

enum class FolderVerdict {
  Private,       // a real folder of ours, mode 0700
  Missing,
  Symlink,       // whoever owns the link decides where it points
  NotADirectory,
  ForeignOwner,
  WrongMode,     // open to the group or others, or not writable by us
};

FolderVerdict CheckInstanceFolder(const PathStatus& status, uint32_t selfUid);
// The verdict in words, for the notes: "owned by another user", ...
const char* DescribeFolderVerdict(FolderVerdict v);
// `path` without its trailing slashes ("/" stays).
std::string WithoutTrailingSlashes(std::string path);

// "<tempFolder>/brennimar-<uid>".
std::string PerUserTempFolder(const std::string& tempFolder, uint32_t uid);

// The file-system calls the choice makes; tests give their own.
struct FolderProbe {
  std::function<PathStatus(const std::string&)> status;
  // Makes the folder with mode 0700; true when it was made or was there.
  std::function<bool(const std::string&)> makeFolder;
};
// lstat() and mkdir().
FolderProbe SystemFolderProbe();

struct InstanceFolderChoice {
  std::string folder; // empty: no safe folder, each start runs on its own
  std::string note;   // why a folder was passed over, for the debug output
};

// `runtimeFolder` is $XDG_RUNTIME_DIR (empty or relative: not used). Our
// own folder is made when missing; one found there is used only when it
// passes the same check, and never repaired, since another user may have
// made it. A temporary folder that others may write without the sticky bit
// cannot keep it (anyone could rename it away and put theirs in its place).
InstanceFolderChoice ChooseInstanceFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                          uint32_t selfUid, const FolderProbe& probe);
InstanceFolderChoice ChooseInstanceFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                          uint32_t selfUid);

enum class SocketVerdict {
  Free,         // nothing there
  Ours,         // our socket: a running instance, or one left by a crash
  TakenByOther, // anything else: neither connected to nor removed
};

SocketVerdict CheckInstanceSocket(const PathStatus& status, uint32_t selfUid);

// `peerUid` is what the socket reports for the other end (SO_PEERCRED);
// none when it could not be read, which counts as a stranger.
bool PeerMayTalk(std::optional<uint32_t> peerUid, uint32_t selfUid);

} // namespace brn::platform
