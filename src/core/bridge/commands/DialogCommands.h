#pragma once
// "web.dialogs.openFile", "web.dialogs.saveFile" and "web.dialogs.selectFolder":
// the system's file and folder dialogs, and the replies that carry the
// chosen paths into the page intact.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/DialogService.h"

#include <string>
#include <vector>

namespace brn::bridge {

// `("<path>")`: the path escaped for a double-quoted script literal.
std::string dialogPathArgument(const std::string& path);

// `('<JSON array>')`: the paths as a JSON array, escaped for a single-quoted
// script literal, so that the page's JSON.parse gives back exactly the
// paths, quotes, apostrophes and backslashes included.
std::string dialogPathsArgument(const std::vector<std::string>& paths);

void registerDialogCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::DialogService& dialogs);

} // namespace brn::bridge
