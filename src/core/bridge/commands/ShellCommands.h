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

// `shell` (and env.jobs, when set) must outlive the dispatcher's use of the
// handlers. With env.jobs a hidden command runs there and its reply comes
// later, from the jobs' owner thread; without it the command is waited for.
void registerShellCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::DesktopShell& shell,
                           const platform::CommandRunnerOptions& runnerOptions = {});

} // namespace brn::bridge
