#pragma once
// The page's folder commands (window.web.directory): the five getters of
// well-known folders, which are bare-string messages answered through fixed
// global callbacks, and the JSON commands that test, create, delete and list
// folders.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"

#include <functional>
#include <string>
#include <vector>

namespace brn::bridge {

// Where the getters find their folders. Each may throw; the page then gets null.
struct FolderSources {
  std::function<std::string()> userDesktop;   // the trailing "/" is added
  std::function<std::string()> appData;       // the trailing "/" is added
  std::function<std::string()> userDocuments; // the trailing "/" is added
  std::function<std::string()> temp;          // ends with "/" already

  // The user's folders from the process environment, and the given
  // application data folder.
  static FolderSources fromEnvironment(std::string appDataFolder);
};

// The fixed callbacks of the getters.
inline constexpr const char* kUserDesktopDirCallback = "webDirectoryGetUserDesktopDirCallback";
inline constexpr const char* kAppExeDirCallback = "webDirectoryGetAppExeDirCallback";
inline constexpr const char* kAppDataDirCallback = "webDirectoryGetAppDataDirCallback";
inline constexpr const char* kUserDocumentsDirCallback = "webDirectoryGetUserDocumentsDirCallback";
inline constexpr const char* kTempDirCallback = "webDirectoryGetTempDirCallback";

void registerDirectoryCommands(Dispatcher& dispatcher, const CommandEnv& env, FolderSources folders);

// The listing reply's array: each path quoted and escaped for the script.
std::string pathArrayLiteral(const std::vector<std::string>& paths);

} // namespace brn::bridge
