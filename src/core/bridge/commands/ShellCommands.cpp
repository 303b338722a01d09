/*
 * Runs command lines and opens files or folders for the page. A command takes one of three ways:
 * in a visible window, hidden on the calling thread, or hidden on a worker when background jobs
 * are available. The other two handlers ask the DesktopShell and turn its result code into true or
 * an error text. The handlers hold copies of the script runner and the options, but only refer to
 * the shell and the jobs.
 */
#include "bridge/commands/ShellCommands.h"

#include "bridge/BackgroundJobs.h"
#include "bridge/Replies.h"
#include "common/Text.h"
#include "platform/ShellOpen.h"
#include "platform/ShellResultCodes.h"

#include <sys/stat.h>

namespace brn::bridge {

namespace {

// The reply's arguments for a hidden command: its output, or the failure
// when it could not be started.
std::string hiddenCommandReply(const std::string& command, const std::string& workingDir,
                               const platform::CommandRunnerOptions& options, std::stop_token stop) {
  // Errors are caught here because on a worker no runCommand surrounds the call; the failure has
  // to travel back as ordinary reply arguments.
  try {
    return reply::text(platform::runHiddenCommand(command, workingDir, options, std::move(stop))) + ", null";
  } catch (const std::exception& e) {
    return failWith("null")(e.what());
  }
}

void shellCommand(const PageMessage& message, const ScriptRunner& runScript,
                  const platform::CommandRunnerOptions& options, BackgroundJobs* jobs) {
  runCommand(
      message, runScript, failWith("null"),
      [&](CommandContext& c) {
        // An optional keeps a missing command apart from an empty one; only the missing one is
        // refused here.
        const auto command = readText(message, "command");
        if (!command) {
          c.fail("Missing command parameter");
          return;
        }
        const std::string workingDir = c.text("workingDir");
        // Only the exact text "true" asks for a window; anything else runs the command hidden.
        const bool showWindow = c.text("showWindow") == "true";
        const int windowBehavior = text::toIntDef(c.text("windowBehavior"), 3);
        if (showWindow) {
          // The visible way stays on this thread even when jobs are available, and it alone uses
          // windowBehavior.
          c.reply(reply::text(platform::runVisibleCommand(*command, workingDir, windowBehavior, options)) + ", null");
          return;
        }
        // The empty braces make a stop token without a source, so a command run this way is never
        // asked to stop.
        if (!jobs) {
          c.reply(hiddenCommandReply(*command, workingDir, options, {}));
          return;
        }
        // The command runs (and its output is escaped) on a worker; only the
        // finished reply comes back to this thread.
        jobs->run(
            [command = *command, workingDir, options](std::stop_token stop) {
              // The worker owns copies of the command, folder and options, because `message` and
              // `c` are references that may be gone before it runs.
              return hiddenCommandReply(command, workingDir, options, std::move(stop));
            },
            [runScript, callbackId = c.callbackId()](const std::string& args) {
              // The command's context no longer exists at this point, so the call is put together
              // from the callback name captured earlier.
              if (runScript) runScript(reply::call(callbackId, args));
            });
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
        // The outcome is a number, not an exception: shellSucceeded decides, and other codes are
        // put into words for the page.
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
        // The NUL test must come first: c_str() would end there, and stat would look at a shorter
        // path, "/tmp" for "/tmp\0x".
        if (filePath.find('\0') != std::string::npos || ::stat(filePath.c_str(), &st) != 0) {
          c.fail("The specified path does not exist");
          return;
        }
        // stat follows symbolic links, so a link to a folder is passed on as a folder.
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
  // The two members needed are taken out so that the closures carry them instead of the whole
  // environment.
  const ScriptRunner runScript = env.runScript;
  BackgroundJobs* jobs = env.jobs;
  dispatcher.onCommand("web.shell.command", [runScript, runnerOptions, jobs](const PageMessage& m) {
    shellCommand(m, runScript, runnerOptions, jobs);
  });
  dispatcher.onCommand("web.shell.execute",
                       [runScript, &shell](const PageMessage& m) { shellExecute(m, runScript, shell); });
  dispatcher.onCommand("web.shell.showInExplorer",
                       [runScript, &shell](const PageMessage& m) { showInExplorer(m, runScript, shell); });
}

} // namespace brn::bridge
