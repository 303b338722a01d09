#pragma once
// The application's temporary folder: where it is made, and how it goes on
// close. A fixed name in the shared temporary folder (/tmp/<AppId>) could be
// made first by another user, or be a link they point at a folder of ours,
// which the recursive delete on close would then empty. So the folder lives
// inside the user's private folder (the one the instance socket uses: the
// runtime folder, or "<tmp>/brennimar-<uid>", both checked to be ours with
// mode 0700), or, when that cannot be had, in a fresh mkdtemp() folder. The
// delete never follows a link, at the top or inside.
#include "platform/InstanceFolder.h"

#include <cstdint>
#include <functional>
#include <string>

namespace brn::platform {

struct AppTempFolderProbe {
  FolderProbe folders;
  // mkdtemp() on `pattern` (ending in "XXXXXX"); the folder made, or empty.
  std::function<std::string(const std::string& pattern)> makeFresh;
};
// lstat(), mkdir() and mkdtemp().
AppTempFolderProbe SystemAppTempFolderProbe();

struct AppTempFolderChoice {
  std::string folder; // no trailing "/"; empty: no private place was found
  std::string note;   // why a place was passed over, for the debug output
};

// `runtimeFolder` and `tempFolder` as for ChooseInstanceFolder. The folder
// is "<private folder>/<appId>" (made 0700 when missing; one found there is
// used only when it passes the same check), or a fresh
// "<tempFolder>/brennimar-<uid>-XXXXXX" when there is no private folder,
// `appId` is not one plain folder name, or what is at its name is not a
// private folder of ours.
AppTempFolderChoice ChooseAppTempFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                        uint32_t selfUid, const std::string& appId, const AppTempFolderProbe& probe);
AppTempFolderChoice ChooseAppTempFolder(const std::string& runtimeFolder, const std::string& tempFolder,
                                        uint32_t selfUid, const std::string& appId);

// One non-empty path component, not "." or "..", without surrounding blanks.
bool IsPlainFolderName(const std::string& name);

// Removes the folder `path` with everything in it, never following a
// symbolic link: a link at `path` itself, or a folder there that is not a
// folder of `selfUid`, is left alone (false); a link inside goes as a link,
// and what it points at stays. Works on descriptors (openat with
// O_NOFOLLOW, unlinkat), so nothing renamed in between can redirect it.
// Errors on single entries are skipped; true when the folder is gone.
bool RemoveFolderWithoutFollowingLinks(const std::string& path, uint32_t selfUid);

} // namespace brn::platform
