#pragma once
// Starting child processes with an argument vector (never through a shell's
// parsing), with the working folder, standard streams and process group set
// up in the child. posix_spawn reports a failed exec or chdir as an errno
// value, which the callers turn into their own failure texts.
#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brn::platform {

class SpawnError : public std::runtime_error {
public:
  explicit SpawnError(int error);
  int error() const noexcept { return error_; }

private:
  int error_;
};

struct SpawnOptions {
  std::string workingDir; // empty: the host's current folder
  int stdoutFd = -1;      // -1: inherited from the host
  int stderrFd = -1;      // -1: inherited from the host
  bool ownProcessGroup = false; // so the whole group can be terminated
  bool newSession = false;      // detached from the host's terminal and signals
};

// Starts `program` (looked up in PATH when it holds no "/") with argv[0] set
// to `program` and `args` after it. Standard input is /dev/null; no file
// descriptor above 2 is passed on. Signal
// dispositions and mask are reset, so the child does not inherit the GUI's
// ignored SIGPIPE. Throws SpawnError.
pid_t spawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const SpawnOptions& options = {});

// Starts the program in a session of its own, with its standard streams on
// /dev/null, and does not wait for it; a background thread collects its
// exit status so that it leaves no zombie.
// Throws SpawnError.
void spawnDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir = {});

} // namespace brn::platform
