#include "platform/CommandRunner.h"

#include "platform/ProcessSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brn::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr std::size_t kReadChunk = 64 * 1024;

struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

void checkNoNul(const std::string& text) {
  // A NUL would silently cut the text short at the exec boundary.
  if (text.find('\0') != std::string::npos)
    throw CommandError("Failed to execute command: the text holds a NUL character");
}

// Output kept up to a limit. What comes after it is still read, so that
// the command is never held up by a full pipe, and dropped.
class BoundedOutput {
public:
  explicit BoundedOutput(std::size_t limit) : limit_(limit) {}

  void append(const char* data, std::size_t n) {
    if (truncated_) return;
    const std::size_t room = limit_ - text_.size();
    if (n <= room) {
      text_.append(data, n);
      return;
    }
    text_.append(data, room);
    truncated_ = true;
    dropIncompleteCharacter();
  }

  bool truncated() const noexcept { return truncated_; }
  std::string& text() noexcept { return text_; }

private:
  // A cut inside a UTF-8 sequence would end the text with a broken
  // character; the sequence's first bytes go as well.
  void dropIncompleteCharacter() {
    const std::size_t size = text_.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
      const auto c = static_cast<unsigned char>(text_[size - back]);
      if ((c & 0xC0) == 0x80) continue; // a continuation byte
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (length > back) text_.resize(size - back);
      return;
    }
  }

  std::size_t limit_;
  std::string text_;
  bool truncated_ = false;
};

// Reads what is waiting without blocking. Returns false once the pipe is at
// its end (every writer closed it) or broken. A writer faster than the
// reader is not followed past the deadline or a stop request.
bool drainAvailable(int fd, BoundedOutput& out, Clock::time_point deadline, const std::stop_token& stop) {
  char buf[kReadChunk];
  for (;;) {
    if (Clock::now() >= deadline || stop.stop_requested()) return true;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// The kept output with the truncated line when some was dropped.
std::string finished(BoundedOutput& out, std::size_t limit) {
  std::string text = std::move(out.text());
  if (out.truncated()) text += "\r\n" + commandTruncatedLine(limit);
  return text;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status); // as the shell reports it
  return 1;
}

bool reap(pid_t pid, int& status, int flags) {
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, flags);
    if (r == pid) return true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) { // already collected elsewhere: treat as ended
      status = 0;
      return true;
    }
    return false; // WNOHANG and still running
  }
}

} // namespace

std::string commandTimeoutLine(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return "[Command timed out after " + std::to_string(seconds) + " seconds]";
}

std::string commandTruncatedLine(std::size_t limit) {
  constexpr std::size_t kMB = 1024 * 1024;
  const std::string size =
      limit % kMB == 0 ? std::to_string(limit / kMB) + " MB" : std::to_string(limit) + " bytes";
  return "[Output truncated after " + size + "]";
}

std::string runHiddenCommand(const std::string& command, const std::string& workingDir,
                             const CommandRunnerOptions& options, std::stop_token stop) {
  checkNoNul(command);
  checkNoNul(workingDir);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw CommandError("Failed to create pipe");
  Fd readEnd{fds[0]}, writeEnd{fds[1]};

  const auto started = Clock::now();
  const auto deadline = started + options.timeLimit;
  pid_t pid = -1;
  try {
    SpawnOptions spawn;
    spawn.workingDir = workingDir;
    spawn.stdoutFd = writeEnd.fd;
    spawn.stderrFd = writeEnd.fd;
    spawn.ownProcessGroup = true;
    pid = spawnProcess("/bin/sh", {"-c", command}, spawn);
  } catch (const SpawnError& e) {
    throw CommandError(std::string("Failed to execute command: ") + e.what());
  }
  // Only the child holds the write end now, so the pipe ends with it.
  writeEnd.reset();
  ::fcntl(readEnd.fd, F_SETFL, ::fcntl(readEnd.fd, F_GETFL) | O_NONBLOCK);

  BoundedOutput output(options.outputLimit);
  bool pipeOpen = true;
  int status = 0;
  for (;;) {
    const bool stopped = stop.stop_requested();
    if (stopped || Clock::now() >= deadline) {
      // The whole group, so that children of the shell stop writing too.
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      reap(pid, status, 0);
      if (stopped) return std::move(output.text());
      if (pipeOpen) drainAvailable(readEnd.fd, output, Clock::now() + kPollStep, stop);
      return finished(output, options.outputLimit) + "\r\n" + commandTimeoutLine(options.timeLimit);
    }
    if (reap(pid, status, WNOHANG)) {
      // Whatever the command wrote before it ended is in the pipe now; a
      // background child that keeps the pipe open is not waited for.
      if (pipeOpen) drainAvailable(readEnd.fd, output, deadline, stop);
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), kPollStep.count())));
    if (pipeOpen) {
      pollfd p{readEnd.fd, POLLIN, 0};
      const int r = ::poll(&p, 1, waitMs);
      if (r > 0) pipeOpen = drainAvailable(readEnd.fd, output, deadline, stop);
      // Once the pipe is at its end poll would return at once, so from then
      // on the loop sleeps instead until the process has ended.
    } else {
      ::usleep(static_cast<useconds_t>(waitMs) * 1000);
    }
  }
  if (output.text().empty() && !output.truncated())
    return "Command executed successfully but produced no output. Exit code: " + std::to_string(exitCodeOf(status));
  return finished(output, options.outputLimit);
}

std::vector<std::string> terminalArguments(const std::string& command, int windowBehavior) {
  // The command and the wait time are positional parameters of a fixed
  // script, so neither is parsed as part of the script's own text.
  if (windowBehavior == -1)
    return {"/bin/sh", "-c", "/bin/sh -c \"$1\"; printf '%s' 'Press Enter to continue . . . '; read -r _", "sh",
            command};
  if (windowBehavior > 0)
    return {"/bin/sh", "-c", "/bin/sh -c \"$1\"; sleep \"$2\"", "sh", command, std::to_string(windowBehavior)};
  return {"/bin/sh", "-c", command};
}

std::string runVisibleCommand(const std::string& command, const std::string& workingDir, int windowBehavior,
                              const CommandRunnerOptions& options) {
  checkNoNul(command);
  checkNoNul(workingDir);
  std::vector<std::string> args{"-e"};
  for (auto& a : terminalArguments(command, windowBehavior)) args.push_back(std::move(a));
  try {
    spawnDetached(options.terminal, args, workingDir);
  } catch (const SpawnError& e) {
    throw CommandError(std::string("Failed to execute command: ") + e.what());
  }
  return "Command window opened successfully";
}

} // namespace brn::platform
