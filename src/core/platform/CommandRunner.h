#pragma once
// Runs the page's command lines with /bin/sh. Hidden commands are waited
// for (up to a time limit) with standard output and standard error
// collected together, up to a size limit; visible ones open a terminal
// emulator and return at once. The command text goes to the shell as one argument; everything else
// (working folder, wait time) travels as separate arguments or is applied
// by the launcher, so nothing but the command itself is parsed by a shell.
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace brn::platform {

// The start failed; the message is the text the page is given
// ("Failed to create pipe", "Failed to execute command: ...").
class CommandError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct CommandRunnerOptions {
  std::chrono::milliseconds timeLimit{30000};
  // The most output a hidden command keeps; the rest is read and dropped.
  std::size_t outputLimit = 16 * 1024 * 1024;
  // The terminal for visible commands, called as `<terminal> -e <program> <args...>`.
  std::string terminal = "x-terminal-emulator";
};

// The line appended when a hidden command is stopped: "[Command timed out
// after 30 seconds]" for the default limit.
std::string commandTimeoutLine(std::chrono::milliseconds limit);

// The line appended when output past the size limit was dropped:
// "[Output truncated after 16 MB]" for the default limit (a limit that is
// no whole number of MB is given in bytes).
std::string commandTruncatedLine(std::size_t limit);

// Runs `command` with `/bin/sh -c`, in `workingDir` when it is not empty.
// Returns everything the command wrote to standard output and standard
// error, in order. Output past options.outputLimit is dropped (cut at a
// character boundary of UTF-8 text) and CR LF plus the truncated line is
// appended; when the time limit passes first, the command's process group
// is killed and CR LF plus the time-out line is appended (after the
// truncated line, when there is one). Empty output becomes "Command
// executed successfully but produced no output. Exit code: <n>". A stop
// request kills the process group as the time limit does and returns the
// output so far with no line added. Throws CommandError when the command
// cannot be started.
std::string runHiddenCommand(const std::string& command, const std::string& workingDir,
                             const CommandRunnerOptions& options = {}, std::stop_token stop = {});

// The arguments after `<terminal> -e` for a visible command:
//   0       the command alone (the window closes when it ends)
//   -1      the command, then a wait for Enter
//   n > 0   the command, then n seconds before the window closes
// Negative values other than -1 close the window at once, like 0.
std::vector<std::string> terminalArguments(const std::string& command, int windowBehavior);

// Opens the terminal with the command and returns without waiting; the
// result is "Command window opened successfully". Throws CommandError.
std::string runVisibleCommand(const std::string& command, const std::string& workingDir, int windowBehavior,
                              const CommandRunnerOptions& options = {});

} // namespace brn::platform
