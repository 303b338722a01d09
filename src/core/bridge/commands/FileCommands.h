#pragma once
// The page's file commands (window.web.files): existence, deletion, text
// and Base64 reading and writing, copying, renaming, size, and extracting a
// packaged file to disk. Paths are resolved against the executable's folder.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"

namespace brn::bridge {

void registerFileCommands(Dispatcher& dispatcher, const CommandEnv& env);

} // namespace brn::bridge
