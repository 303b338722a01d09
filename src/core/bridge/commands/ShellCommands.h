#pragma once
// "web.shell.command", "web.shell.execute" and "web.shell.showInExplorer":
// running command lines, opening files and programs, and showing an item
// in the file manager.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/CommandRunner.h"
#include "platform/DesktopShell.h"

namespace brn::bridge {

inline constexpr std::string_view kShellCommandDefaultCallback = "webShellCommandCallback";

// `shell` must outlive the dispatcher's use of the handlers.
void registerShellCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::DesktopShell& shell,
                           const platform::CommandRunnerOptions& runnerOptions = {});

} // namespace brn::bridge
