#pragma once
// The user's well-known folders on a freedesktop system: desktop and
// documents from ~/.config/user-dirs.dirs (the XDG user folders), the data
// home and the temporary folder. Read from an environment snapshot so that
// tests can give their own.
#include <string>

namespace brn::platform {

struct UserEnvironment {
  std::string home;          // $HOME
  std::string xdgConfigHome; // $XDG_CONFIG_HOME (may be empty)
  std::string xdgDataHome;   // $XDG_DATA_HOME (may be empty)
  std::string tmpDir;        // $TMPDIR (may be empty)

  // The process's own environment.
  static UserEnvironment current();
};

// XDG_DESKTOP_DIR, else $HOME/Desktop; empty without a home folder.
std::string userDesktopFolder(const UserEnvironment& env);
// XDG_DOCUMENTS_DIR, else $HOME/Documents; empty without a home folder.
std::string userDocumentsFolder(const UserEnvironment& env);
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string userDataHome(const UserEnvironment& env);
// $TMPDIR, else /tmp, with links and dot segments resolved (its long form).
std::string temporaryFolder(const UserEnvironment& env);

// One entry of a user-dirs.dirs text ("XDG_DESKTOP_DIR"); "$HOME" expanded.
// Empty when the entry is missing.
std::string userDirsEntry(const std::string& fileText, const std::string& name, const std::string& home);

// The path with exactly one "/" at the end ("" → "/").
std::string withTrailingSlash(std::string path);

} // namespace brn::platform
