#include "platform/ProcessSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace brn::platform {

SpawnError::SpawnError(int error) : std::runtime_error(std::strerror(error)), error_(error) {}

namespace {

// RAII holders for the spawn attribute objects.
struct FileActions {
  posix_spawn_file_actions_t a;
  FileActions() { posix_spawn_file_actions_init(&a); }
  ~FileActions() { posix_spawn_file_actions_destroy(&a); }
};

struct Attributes {
  posix_spawnattr_t a;
  Attributes() { posix_spawnattr_init(&a); }
  ~Attributes() { posix_spawnattr_destroy(&a); }
};

void check(int rc) {
  if (rc != 0) throw SpawnError(rc);
}

} // namespace

pid_t spawnProcess(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options) {
  for (const auto& a : args)
    if (a.find('\0') != std::string::npos) throw SpawnError(EINVAL);
  if (program.empty() || program.find('\0') != std::string::npos) throw SpawnError(ENOENT);
  if (options.workingDir.find('\0') != std::string::npos) throw SpawnError(EINVAL);

  FileActions actions;
  check(posix_spawn_file_actions_addopen(&actions.a, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  if (options.stdoutFd >= 0) check(posix_spawn_file_actions_adddup2(&actions.a, options.stdoutFd, STDOUT_FILENO));
  if (options.stderrFd >= 0) check(posix_spawn_file_actions_adddup2(&actions.a, options.stderrFd, STDERR_FILENO));
  if (!options.workingDir.empty())
    check(posix_spawn_file_actions_addchdir_np(&actions.a, options.workingDir.c_str()));
  // Nothing of the host's beyond the three standard streams reaches the child.
  check(posix_spawn_file_actions_addclosefrom_np(&actions.a, 3));

  Attributes attr;
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  check(posix_spawnattr_setsigmask(&attr.a, &none));
  check(posix_spawnattr_setsigdefault(&attr.a, &all));
  if (options.newSession) {
    flags |= POSIX_SPAWN_SETSID;
  } else if (options.ownProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    check(posix_spawnattr_setpgroup(&attr.a, 0));
  }
  check(posix_spawnattr_setflags(&attr.a, flags));

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  check(posix_spawnp(&pid, program.c_str(), &actions.a, &attr.a, argv.data(), environ));
  return pid;
}

void spawnDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir) {
  SpawnOptions options;
  options.workingDir = workingDir;
  options.newSession = true;
  // A program started for the page shares none of the host's streams, so it
  // cannot hold the host's output pipes open after the host has ended.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  options.stdoutFd = null;
  options.stderrFd = null;
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{null};
  const pid_t pid = spawnProcess(program, args, options);
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

} // namespace brn::platform
