#pragma once
// Folder walks of the page's folder commands. Entries come in the order the
// file system returns them. Symbolic links to folders count as folders but
// are never entered or emptied, so a walk cannot loop or reach outside the
// tree it was given.
#include "platform/FileMasks.h"

#include <functional>
#include <string>
#include <vector>

namespace brn::platform {

// The full paths ("folder/name") of the files in `folder` whose names match
// `mask`. With `allDirs`, each subfolder is entered where the listing meets
// it and its files follow there, depth first, whatever the subfolder's name.
// Throws std::runtime_error (system text) when `folder` cannot be read; a
// subfolder that cannot be read is passed over.
std::vector<std::string> listFiles(const std::string& folder, const FileMask& mask, bool allDirs);

struct FolderContents {
  bool hasFiles = false;   // any entry that is not a folder, hidden ones included
  bool hasFolders = false; // any subfolder
};
// Throws std::runtime_error (system text) when the folder cannot be read.
FolderContents examineFolder(const std::string& folder);

// Removes an empty folder; false when the system refuses.
bool removeEmptyFolder(const std::string& folder);

// Deletes the folder with everything in it, depth first. Each folder is
// first made writable and readable for its owner, so protected entries can
// go; the results of the single deletions are not checked. A symbolic link
// (the folder itself or inside it) is removed as a link. Throws
// std::runtime_error (system text) when a folder cannot be read.
void deleteTree(const std::string& folder);

} // namespace brn::platform
