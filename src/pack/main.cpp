// brennimar-pack: turns a project file into a packaged executable.
#include "Packager.h"

#include "settings/ProjectItem.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "Usage:\n"
    "  brennimar-pack PROJECT.web -o OUTPUT [--host HOST]\n"
    "  brennimar-pack --init FOLDER\n";

#ifndef BRENNIMAR_HOST_FROM_BINDIR
#define BRENNIMAR_HOST_FROM_BINDIR "../lib/brennimar"
#endif

// The host executable that came with this tool: beside it, in the build tree
// (src/pack and src/host), or where the install rules put it.
std::string defaultHostPath() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  auto dir = ec ? std::filesystem::current_path() : self.parent_path();
  for (auto candidate : {dir / "brennimar-host", dir / ".." / "host" / "brennimar-host",
                         dir / BRENNIMAR_HOST_FROM_BINDIR / "brennimar-host"})
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
  return (dir / "brennimar-host").string();
}

} // namespace

int main(int argc, char** argv) {
  // Every staged output file stays open until all are renamed into place.
  struct rlimit files {};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  brn::setBuilderVersion(brn::kBuilderVersion);
  try {
    if (args.size() == 2 && args[0] == "--init") {
      std::printf("%s\n", brn::pack::initProject(args[1]).c_str());
      return 0;
    }
    brn::pack::PackOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
      if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) options.outputPath = args[++i];
      else if (args[i] == "--host" && i + 1 < args.size()) options.hostPath = args[++i];
      else if (args[i] == "-h" || args[i] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (options.projectPath.empty() && args[i].rfind("-", 0) != 0) options.projectPath = args[i];
      else {
        std::fprintf(stderr, "brennimar-pack: unexpected argument: %s\n%s", args[i].c_str(), kUsage);
        return 2;
      }
    }
    if (options.projectPath.empty() || options.outputPath.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (options.hostPath.empty()) options.hostPath = defaultHostPath();
    auto s = brn::pack::packProject(options);
    std::printf("Packed %zu files (%zu encrypted) and %zu external files into %s (%llu bytes)\n", s.archivedFiles,
                s.encryptedFiles, s.externalFiles, options.outputPath.c_str(),
                static_cast<unsigned long long>(s.outputBytes));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brennimar-pack: %s\n", e.what());
    return 1;
  }
}
