// brennimar-pack: turns a project file into a packaged executable.
#include "ApiFiles.h"
#include "Packager.h"
#include "Report.h"
#include "RunProject.h"

#include "platform/EngineAbilities.h"
#include "settings/ProjectItem.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

#ifndef BRENNIMAR_VERSION
#define BRENNIMAR_VERSION "0.0.0"
#endif

const char* kUsage =
    "brennimar-pack packs a web application (a folder of pages listed in a\n"
    "project file) into one executable that shows it in its own window.\n"
    "\n"
    "Usage:\n"
    "  brennimar-pack PROJECT.web -o OUTPUT [--host HOST] [--keep-debug] [--deb]\n"
    "      packs the project into the executable OUTPUT; files marked\n"
    "      \"external\" are written beside it as NAME.mdvn; with --deb also\n"
    "      the Debian package NAME_VERSION_ARCH.deb beside it\n"
    "  brennimar-pack --init FOLDER\n"
    "      writes FOLDER/<folder name>.web listing the content files of FOLDER\n"
    "      (pages and scripts encrypted, index.html as home page; not dot-files,\n"
    "      node_modules, TypeScript sources, tsconfig.json or source maps),\n"
    "      with web.d.ts and the project file's JSON Schema beside it; prints\n"
    "      its path\n"
    "  brennimar-pack --update PROJECT.web\n"
    "      brings the file list up to date with the folder: new content files\n"
    "      are added as --init adds them, entries of files that are gone are\n"
    "      dropped, every other entry and setting is kept\n"
    "  brennimar-pack --types FOLDER\n"
    "      writes FOLDER/web.d.ts, the TypeScript declarations of the page API\n"
    "      (window.web) for editors and tsc; --init also puts one in the folder\n"
    "  brennimar-pack --docs FOLDER\n"
    "      writes FOLDER/api.md, the reference of the page API\n"
    "  brennimar-pack --settings-doc FOLDER\n"
    "      writes FOLDER/settings.md, the reference of the project file's settings\n"
    "  brennimar-pack --run PROJECT.web [--host HOST] [-- HOST-ARGUMENTS]\n"
    "      (alias --dev) runs the project from its folder without packing;\n"
    "      the page reloads when one of its files changes\n"
    "  brennimar-pack --help | --version\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT  the executable to write; missing folders are made\n"
    "  --host HOST          the host program copied into OUTPUT (default: the\n"
    "                       brennimar-host that came with this tool)\n"
    "  --keep-debug         keeps the host's debug information and symbols in\n"
    "                       OUTPUT (for debugging the host; larger file)\n"
    "  --deb                also writes a Debian package of the program beside\n"
    "                       OUTPUT: the program in /opt/NAME, the command\n"
    "                       /usr/bin/NAME, a desktop entry, the icon and AppStream\n"
    "                       metadata; NAME comes from \"appTitle\", VERSION from\n"
    "                       \"version\"; needs dpkg-deb and dpkg-shlibdeps (dpkg-dev)\n"
    "  -h, --help           shows this help\n"
    "  --version            shows the version and the host it would use\n"
    "\n"
    "On a terminal, projects of 4 MiB or more show a progress bar while they\n"
    "pack. Errors name the file, say what is wrong and, after \"hint:\", what\n"
    "to do. Nothing is written unless the whole run succeeds.\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  the project cannot be packed as it is: its project file, a listed\n"
    "     file, its home page or its folder\n"
    "  2  the command line is wrong\n"
    "  3  the host executable is missing or cannot be used\n"
    "  4  the output cannot be written (no write access, disk full, ...), or\n"
    "     the Debian package cannot be built (dpkg-dev missing, ...)\n"
    "\n"
    "Style sheets (and the <style> of pages) that use what the host's engine\n"
    "cannot do (oklch(), color-mix(), :has(), nesting, @container on Qt 6.4's\n"
    "Chrome 102) are warned about; the run goes on. The engine is the Qt\n"
    "WebEngine this tool was built with (see --version); for a host built\n"
    "elsewhere, name its version in BRENNIMAR_HOST_ENGINE (e.g. 6.8.2).\n";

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

#ifndef BRENNIMAR_ENGINE_QT_VERSION
#define BRENNIMAR_ENGINE_QT_VERSION ""
#endif

// The engine of the host that packed programs run on: the Qt WebEngine this
// tool was built beside (known from the build, so that the tool itself never
// loads the engine), or, for a host built elsewhere, the one named in
// BRENNIMAR_HOST_ENGINE ("6.8.2").
brn::platform::EngineVersion hostEngine() {
  const char* named = std::getenv("BRENNIMAR_HOST_ENGINE");
  return {named && *named ? named : BRENNIMAR_ENGINE_QT_VERSION, {}};
}

void printVersion() {
  std::printf("brennimar-pack %s\n", BRENNIMAR_VERSION);
  const std::string host = defaultHostPath();
  std::error_code ec;
  std::printf("host: %s%s\n", host.c_str(),
              std::filesystem::is_regular_file(host, ec) ? "" : " (not found: pass --host HOST when packing)");
  std::printf("engine: %s\n", brn::platform::engineText(hostEngine()).c_str());
}

std::string countText(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// web.d.ts and the project schema beside a project; one that someone else
// wrote is left alone.
void writeAuthorFiles(const std::string& folder) {
  for (const auto& [name, write] : {std::pair{brn::pack::kTypesFileName, &brn::pack::writeTypesFile},
                                    std::pair{brn::pack::kSchemaFileName, &brn::pack::writeSchemaFile}})
    if (write(folder) == brn::pack::ApiFileResult::Foreign)
      std::fprintf(stderr, "brennimar-pack: note: %s/%s was not written by brennimar-pack and is left alone\n",
                   folder.c_str(), name);
}

brn::pack::PackError usageError(const std::string& what, const std::string& hint = "see brennimar-pack --help") {
  return brn::pack::PackError(what, hint, brn::pack::PackFailure::Usage);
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
  // Drawn on standard error while packing, cleared before anything else is printed.
  brn::pack::report::ProgressBar progressBar(STDERR_FILENO);
  try {
    if (args.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (args[0] == "-h" || args[0] == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (args[0] == "--version") {
      printVersion();
      return 0;
    }
    if (args[0] == "--init") {
      if (args.size() != 2) throw usageError("--init takes one FOLDER", "brennimar-pack --init path/to/app");
      const std::string project = brn::pack::initProject(args[1]);
      std::printf("%s\n", project.c_str());
      writeAuthorFiles(std::filesystem::path(project).parent_path().string());
      std::error_code ec;
      if (!std::filesystem::exists(std::filesystem::path(project).parent_path() / "index.html", ec))
        std::fprintf(stderr,
                     "brennimar-pack: note: the folder has no index.html; set \"homePage\" in %s to the page the "
                     "application starts with\n",
                     project.c_str());
      return 0;
    }
    if (args[0] == "--update") {
      if (args.size() != 2) throw usageError("--update takes one PROJECT.web", "brennimar-pack --update path/to/app/app.web");
      const brn::pack::ProjectUpdate update = brn::pack::updateProject(args[1]);
      for (const auto& name : update.added) std::printf("added:   %s\n", name.c_str());
      for (const auto& name : update.removed) std::printf("removed: %s (no longer in the folder)\n", name.c_str());
      std::printf("%s: %s\n", update.projectPath.c_str(),
                  update.added.empty() && update.removed.empty()
                      ? "the file list was up to date"
                      : (countText(update.added.size(), "file", "files") + " added, " +
                         countText(update.removed.size(), "entry", "entries") + " dropped")
                            .c_str());
      writeAuthorFiles(std::filesystem::path(update.projectPath).parent_path().string());
      return 0;
    }
    if (args[0] == "--types" || args[0] == "--docs" || args[0] == "--settings-doc") {
      const bool types = args[0] == "--types";
      const bool settings = args[0] == "--settings-doc";
      if (args.size() != 2) throw usageError(args[0] + " takes one FOLDER", "brennimar-pack " + args[0] + " path/to/app");
      const char* name = types ? brn::pack::kTypesFileName
                         : settings ? brn::pack::kSettingsFileName
                                    : brn::pack::kReferenceFileName;
      const std::string file = (std::filesystem::path(args[1]) / name).string();
      const auto write = types ? brn::pack::writeTypesFile
                         : settings ? brn::pack::writeSettingsReferenceFile
                                    : brn::pack::writeReferenceFile;
      if (types && brn::pack::writeSchemaFile(args[1]) == brn::pack::ApiFileResult::Foreign)
        std::fprintf(stderr, "brennimar-pack: note: %s/%s was not written by brennimar-pack and is left alone\n",
                     args[1].c_str(), brn::pack::kSchemaFileName);
      if (write(args[1]) == brn::pack::ApiFileResult::Foreign)
        throw brn::pack::PackError(file + ": a file of that name that brennimar-pack did not write is in the way",
                                   "move it away, or name another folder", brn::pack::PackFailure::Output);
      std::printf("%s\n", file.c_str());
      return 0;
    }
    // The development run: the host on the project's folder, without packing.
    brn::pack::RunOptions run;
    std::string runError;
    switch (brn::pack::parseRunArguments(args, run, runError)) {
    case brn::pack::RunRequest::Bad:
      std::fprintf(stderr, "brennimar-pack: %s\n%s", runError.c_str(), kUsage);
      return 2;
    case brn::pack::RunRequest::Run:
      if (run.hostPath.empty()) run.hostPath = defaultHostPath();
      return brn::pack::runProject(run);
    case brn::pack::RunRequest::NotRun: break;
    }
    brn::pack::PackOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
      const bool valued = args[i] == "-o" || args[i] == "--output" || args[i] == "--host";
      if (valued && i + 1 >= args.size()) throw usageError(args[i] + " needs a value after it");
      if (args[i] == "-o" || args[i] == "--output") options.outputPath = args[++i];
      else if (args[i] == "--host") options.hostPath = args[++i];
      else if (args[i] == "--keep-debug") options.keepDebugInfo = true;
      else if (args[i] == "--deb") options.debianPackage = true;
      else if (args[i] == "-h" || args[i] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (args[i] == "--version") {
        printVersion();
        return 0;
      } else if (options.projectPath.empty() && args[i].rfind("-", 0) != 0) options.projectPath = args[i];
      else if (args[i].rfind("-", 0) == 0) throw usageError("unknown option: " + args[i]);
      else throw usageError("unexpected argument: " + args[i] + " (the project file is " + options.projectPath + ")");
    }
    if (options.projectPath.empty())
      throw usageError("no project file given", "brennimar-pack PROJECT.web -o OUTPUT; see brennimar-pack --help");
    if (options.outputPath.empty())
      throw usageError("no output given", "add -o OUTPUT, the executable to write, e.g. -o dist/app");
    if (options.hostPath.empty()) options.hostPath = defaultHostPath();
    options.progress = [&](const brn::pack::PackProgress& p) { progressBar.update(p); };
    options.engine = hostEngine();
    const auto start = std::chrono::steady_clock::now();
    const auto s = brn::pack::packProject(options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    progressBar.clear();
    for (const auto& warning : s.warnings)
      std::fputs(brn::pack::report::warningText(warning.message, warning.hint).c_str(), stderr);
    const std::string output = std::filesystem::absolute(options.outputPath).lexically_normal().string();
    std::fputs(brn::pack::report::summaryText(s, output, took.count()).c_str(), stdout);
    return 0;
  } catch (const brn::pack::PackError& e) {
    progressBar.clear();
    std::fputs(brn::pack::report::errorText(e.what(), e.hint()).c_str(), stderr);
    return int(e.kind());
  } catch (const std::exception& e) {
    progressBar.clear();
    std::fputs(brn::pack::report::errorText(e.what(), {}).c_str(), stderr);
    return 1;
  }
}
