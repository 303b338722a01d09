#include "bridge/commands/ShellCommands.h"

#include "bridge/Replies.h"
#include "common/Text.h"
#include "platform/ShellOpen.h"
#include "platform/ShellResultCodes.h"

#include <sys/stat.h>

namespace brn::bridge {

namespace {

void shellCommand(const PageMessage& message, const ScriptRunner& runScript,
                  const platform::CommandRunnerOptions& options) {
  runCommand(
      message, runScript, failWith("null"),
      [&](CommandContext& c) {
        const auto command = readText(message, "command");
        if (!command) {
          c.fail("Missing command parameter");
          return;
        }
        const std::string workingDir = c.text("workingDir");
        const bool showWindow = c.text("showWindow") == "true";
        const int windowBehavior = text::toIntDef(c.text("windowBehavior"), 3);
        const std::string output = showWindow
                                       ? platform::runVisibleCommand(*command, workingDir, windowBehavior, options)
                                       : platform::runHiddenCommand(*command, workingDir, options);
        c.reply(reply::text(output) + ", null");
      },
      CallbackRead::Text, kShellCommandDefaultCallback);
}

void shellExecute(const PageMessage& message, const ScriptRunner& runScript, platform::DesktopShell& shell) {
  runCommand(
      message, runScript, failWith("false"),
      [&](CommandContext& c) {
        const std::string filePath = typedText(message, "filePath");
        const std::string arguments = typedText(message, "arguments");
        if (filePath.empty()) {
          c.fail("File path is required");
          return;
        }
        const int result = platform::shellOpen(shell, filePath, arguments);
        if (platform::shellSucceeded(result))
          c.reply(reply::boolean(true));
        else
          c.fail(platform::shellExecuteErrorText(result));
      },
      CallbackRead::Typed);
}

void showInExplorer(const PageMessage& message, const ScriptRunner& runScript, platform::DesktopShell& shell) {
  runCommand(
      message, runScript, failWith("false"),
      [&](CommandContext& c) {
        const std::string filePath = typedText(message, "filePath");
        if (filePath.empty()) {
          c.fail("File path is required");
          return;
        }
        struct stat st {};
        if (filePath.find('\0') != std::string::npos || ::stat(filePath.c_str(), &st) != 0) {
          c.fail("The specified path does not exist");
          return;
        }
        const int result = shell.showInFileManager(filePath, S_ISDIR(st.st_mode));
        if (platform::shellSucceeded(result))
          c.reply(reply::boolean(true));
        else
          c.fail(platform::showInFileManagerErrorText(result));
      },
      CallbackRead::Typed);
}

} // namespace

void registerShellCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::DesktopShell& shell,
                           const platform::CommandRunnerOptions& runnerOptions) {
  const ScriptRunner runScript = env.runScript;
  dispatcher.onCommand("web.shell.command", [runScript, runnerOptions](const PageMessage& m) {
    shellCommand(m, runScript, runnerOptions);
  });
  dispatcher.onCommand("web.shell.execute",
                       [runScript, &shell](const PageMessage& m) { shellExecute(m, runScript, shell); });
  dispatcher.onCommand("web.shell.showInExplorer",
                       [runScript, &shell](const PageMessage& m) { showInExplorer(m, runScript, shell); });
}

} // namespace brn::bridge
