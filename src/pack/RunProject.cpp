#include "RunProject.h"

#include "Packager.h"

#include "content/DevelopmentRun.h"
#include "content/ExecutableImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

void runProject(const RunOptions& options) {
  const std::string where =
      "pass --host PATH to brennimar-host (the build writes it to build/src/host/brennimar-host; installed, it "
      "lies beside brennimar-pack)";
  if (::access(options.hostPath.c_str(), X_OK) != 0 || !std::filesystem::is_regular_file(options.hostPath))
    throw PackError(options.hostPath + ": host executable not found or not executable", where, PackFailure::Host);
  // A packed program runs its own application and ignores a description.
  if (image::findResource(options.hostPath, "RCDATA", "SETTINGS"))
    throw PackError(options.hostPath + ": is a packed program, not the bare host", where, PackFailure::Host);

  const std::string description = dev::encode(planDevelopmentRun(options.projectPath));

  // The description goes to the host in a memory file left open across exec:
  // only this process's child sees it, and nothing is written to disk.
  const int fd = ::memfd_create("brennimar-run", 0);
  if (fd < 0)
    throw PackError(std::string("cannot hand the project to the host (") + std::strerror(errno) + ")", PackFailure::Host);
  for (size_t done = 0; done < description.size();) {
    const ssize_t n = ::write(fd, description.data() + done, description.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw PackError(std::string("cannot hand the project to the host (") + std::strerror(errno) + ")",
                      PackFailure::Host);
    done += size_t(n);
  }
  ::lseek(fd, 0, SEEK_SET); // the host reads it from the start
  ::setenv(dev::kDescriptorVariable, std::to_string(fd).c_str(), 1);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.hostPath.c_str()));
  for (const auto& a : options.hostArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(options.hostPath.c_str(), argv.data());
  const int error = errno;
  ::unsetenv(dev::kDescriptorVariable);
  ::close(fd);
  throw PackError(options.hostPath + ": the host cannot be started (" + std::strerror(error) + ")", PackFailure::Host);
}

} // namespace brn::pack
