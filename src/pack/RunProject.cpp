#include "RunProject.h"

#include "Packager.h"
#include "Report.h"

#include "content/DevelopmentPlace.h"
#include "content/DevelopmentRun.h"
#include "content/ExecutableImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace brn::pack {

RunRequest parseRunArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error) {
  const auto end = std::find(args.begin(), args.end(), "--");
  const auto flag = std::find_if(args.begin(), end, [](const std::string& a) { return a == "--run" || a == "--dev"; });
  if (flag == end) return RunRequest::NotRun;
  for (auto it = args.begin(); it != end; ++it) {
    if (it == flag) continue;
    if (*it == "--host" && it + 1 != end) options.hostPath = *++it;
    else if (options.projectPath.empty() && it->rfind("-", 0) != 0) options.projectPath = *it;
    else {
      error = "unexpected argument with " + *flag + ": " + *it;
      return RunRequest::Bad;
    }
  }
  if (options.projectPath.empty()) {
    error = *flag + " needs the project file: brennimar-pack " + *flag + " PROJECT.web";
    return RunRequest::Bad;
  }
  if (end != args.end()) options.hostArgs.assign(end + 1, args.end());
  return RunRequest::Run;
}

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int signal) { gStopSignal = signal; }

// Without SA_RESTART, so that a wait ends when the signal comes.
void catchStopSignals() {
  struct sigaction action{};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void pause(int ms) {
  struct timespec wait{ms / 1000, long(ms % 1000) * 1000000L};
  ::nanosleep(&wait, nullptr);
}

void note(const std::string& line) {
  std::fprintf(stderr, "[dev] %s\n", line.c_str());
  std::fflush(stderr);
}

PackError hostError(const std::string& what) {
  return PackError(what + " (" + std::strerror(errno) + ")", PackFailure::Host);
}

// The project file as last written: an editor that saves by renaming a copy
// over it gives it a new identity, one that writes in place a new time or size.
struct FileStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0; // nanoseconds
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// A memory file holding `text`, left open across exec.
int memoryFile(const char* name, const std::string& text) {
  const int fd = ::memfd_create(name, 0);
  if (fd < 0) throw hostError("cannot hand the project to the host");
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const PackError error = hostError("cannot hand the project to the host");
      ::close(fd);
      throw error;
    }
    done += size_t(n);
  }
  ::lseek(fd, 0, SEEK_SET); // the host reads it from the start
  return fd;
}

// Starts the host on the description; only the child sees the descriptors'
// numbers. Throws PackError when the host cannot be started.
pid_t startHost(const RunOptions& options, const std::string& description, int placeFd) {
  const int fd = memoryFile("brennimar-run", description);
  // The child reports a failed exec through this pipe; a successful one closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const PackError error = hostError("cannot start the host");
    ::close(fd);
    throw error;
  }
  ::setenv(dev::kDescriptorVariable, std::to_string(fd).c_str(), 1);
  ::setenv(dev::kPlaceDescriptorVariable, std::to_string(placeFd).c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.hostPath.c_str()));
  for (const auto& a : options.hostArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::execv(options.hostPath.c_str(), argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  const int forkError = errno;
  ::unsetenv(dev::kDescriptorVariable);
  ::unsetenv(dev::kPlaceDescriptorVariable);
  ::close(fd);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    throw PackError(options.hostPath + ": the host cannot be started (" + std::strerror(forkError) + ")",
                    PackFailure::Host);
  }
  int execError = 0;
  ssize_t n;
  do n = ::read(report[0], &execError, sizeof execError);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == ssize_t(sizeof execError)) {
    ::waitpid(pid, nullptr, 0);
    throw PackError(options.hostPath + ": the host cannot be started (" + std::strerror(execError) + ")",
                    PackFailure::Host);
  }
  return pid;
}

// Waits for the host to end; true with its status when it did within `ms`.
bool waitForHost(pid_t host, int ms, int& status) {
  for (int waited = 0;; waited += 50) {
    const pid_t done = ::waitpid(host, &status, WNOHANG);
    if (done == host || (done < 0 && errno == ECHILD)) return true;
    if (waited >= ms) return false;
    pause(50);
  }
}

// Asks the host to end as SIGTERM ends it (the downloads it leaves are
// tidied); one that does not within a while is killed.
int stopHost(pid_t host, int signal) {
  ::kill(host, signal);
  int status = 0;
  if (!waitForHost(host, 10000, status)) {
    ::kill(host, SIGKILL);
    ::waitpid(host, &status, 0);
  }
  return status;
}

// This process ends as the host did: with its exit code, or by its signal.
int endLikeHost(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return 128 + signal;
  }
  return 1;
}

// The project file changed: it is read and checked again. Null when it is
// not usable (the error is printed).
std::unique_ptr<dev::DevelopmentRun> replan(const std::string& projectPath) {
  try {
    return std::make_unique<dev::DevelopmentRun>(planDevelopmentRun(projectPath));
  } catch (const PackError& e) {
    std::fputs(report::errorText(e.what(), e.hint()).c_str(), stderr);
  } catch (const std::exception& e) {
    std::fputs(report::errorText(e.what(), {}).c_str(), stderr);
  }
  note("the window keeps the settings it started with until the project file can be used.");
  return nullptr;
}

} // namespace

int runProject(const RunOptions& options) {
  const std::string where =
      "pass --host PATH to brennimar-host (the build writes it to build/src/host/brennimar-host; installed, it "
      "lies beside brennimar-pack)";
  if (::access(options.hostPath.c_str(), X_OK) != 0 || !std::filesystem::is_regular_file(options.hostPath))
    throw PackError(options.hostPath + ": host executable not found or not executable", where, PackFailure::Host);
  // A packed program runs its own application and ignores a description.
  if (image::findResource(options.hostPath, "RCDATA", "SETTINGS"))
    throw PackError(options.hostPath + ": is a packed program, not the bare host", where, PackFailure::Host);

  dev::DevelopmentRun plan = planDevelopmentRun(options.projectPath);
  const std::string projectFile = plan.projectFile;
  const std::string projectName = std::filesystem::path(projectFile).filename().string();

  // The window's place, handed from each host to the next (content/DevelopmentPlace.h).
  const int placeFd = memoryFile("brennimar-place", {});
  catchStopSignals();
  pid_t host = startHost(options, dev::encode(plan), placeFd);
  FileStamp seen = stampOf(projectFile);

  for (;;) {
    pause(250);
    int status = 0;
    if (gStopSignal) {
      const int signal = gStopSignal;
      gStopSignal = 0;
      return endLikeHost(stopHost(host, signal));
    }
    if (::waitpid(host, &status, WNOHANG) == host) return endLikeHost(status);

    FileStamp now = stampOf(projectFile);
    if (now == seen) continue;
    // An editor saves in steps: the file is read once it has stayed the same a moment.
    for (;;) {
      pause(300);
      const FileStamp later = stampOf(projectFile);
      if (later == now || gStopSignal) break;
      now = later;
    }
    seen = now;
    if (!now.present || gStopSignal) continue;

    note(projectName + " changed: checking it.");
    const std::unique_ptr<dev::DevelopmentRun> next = replan(options.projectPath);
    if (!next) continue;
    note("starting the window again with the new settings.");
    stopHost(host, SIGTERM);
    host = startHost(options, dev::encode(*next), placeFd);
  }
}

} // namespace brn::pack
