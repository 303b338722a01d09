#pragma once
// What every page command module needs from the host, without any GUI:
// a way to answer the page, the executable's folder and the packaged files.
// Services that need the desktop (dialogs, clipboard, notifications, ...)
// are passed to their module's registration function as interfaces of
// their own (see platform/).
#include "bridge/CommandContext.h"

#include <string>

namespace brn {
class MemoryFileStore;
}

namespace brn::bridge {

class BackgroundJobs;

struct CommandEnv {
  ScriptRunner runScript;                 // runs a reply in the main browser
  std::string appFolder;                  // the executable's folder, ending with "/"
  const MemoryFileStore* store = nullptr; // the packaged files
  // Where slow work runs off the dispatching thread (bridge/BackgroundJobs.h);
  // without it the work runs in place and the reply is sent before dispatch returns.
  BackgroundJobs* jobs = nullptr;
};

} // namespace brn::bridge
