#include "DebianBuild.h"

#include "ProjectCheck.h"

#include "common/Text.h"
#include "platform/ProcessSpawn.h"
#include "settings/ProjectItem.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace brn::pack {
namespace deb = platform::deb;

namespace {

const char* const kInstallTools = "install them with: sudo apt-get install dpkg-dev";

// A text from the project file as the messages quote it: in JSON's quotes
// and escapes, so a line break in it cannot start a line of its own.
std::string quoted(const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The program's path when `name` is found in PATH, else empty.
std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    struct stat st{};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

struct ToolResult {
  int exitCode = -1; // -1: did not start or did not exit normally
  std::string out, err;
};

std::string readAll(FILE* f) {
  std::string bytes;
  std::rewind(f);
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  return bytes;
}

// Runs a tool with its output collected in temporary files (so neither
// stream can fill up while the other is read) and waits for it.
ToolResult runTool(const std::string& program, const std::vector<std::string>& args, const std::string& dir = {}) {
  ToolResult r;
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), &std::fclose), err(std::tmpfile(), &std::fclose);
  if (!out || !err) {
    r.err = std::string("no temporary file for its output (") + std::strerror(errno) + ")";
    return r;
  }
  pid_t pid = -1;
  try {
    platform::SpawnOptions options;
    options.workingDir = dir;
    options.stdoutFd = fileno(out.get());
    options.stderrFd = fileno(err.get());
    pid = platform::spawnProcess(program, args, options);
  } catch (const platform::SpawnError& e) {
    r.err = std::string("cannot be started (") + e.what() + ")";
    return r;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.out = readAll(out.get());
  r.err = readAll(err.get());
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

// The last lines a tool wrote, for a message.
std::string lastLines(const std::string& text, size_t count = 6) {
  std::string t = text::trim(text);
  size_t at = t.size();
  for (size_t i = 0; i < count && at != std::string::npos && at > 0; ++i) at = t.rfind('\n', at - 1);
  return at == std::string::npos || at == 0 ? t : t.substr(at + 1);
}

[[noreturn]] void failed(const std::string& what, const std::string& hint = "choose another place with -o") {
  throw PackError(what, hint, PackFailure::Output);
}

// The folder the package is staged in: beside the target, so the finished
// file is renamed into place on the same file system; removed with
// everything in it when the build ends, whichever way it ends.
class StagingFolder {
public:
  explicit StagingFolder(const fs::path& target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      failed(target.parent_path().string() + ": cannot make the staging folder of the package (" +
             std::strerror(errno) + ")");
    path_ = pattern;
  }
  ~StagingFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

// Makes `dir` and its missing parents below `base` with mode 0755 whatever
// the umask (dpkg-deb refuses a package folder others may not read).
void makeFolders(const fs::path& base, const fs::path& relative) {
  fs::path dir = base;
  for (const auto& part : relative) {
    dir /= part;
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
      failed(dir.string() + ": cannot make the folder (" + std::strerror(errno) + ")");
    if (::chmod(dir.c_str(), 0755) != 0) failed(dir.string() + ": cannot set its mode (" + std::strerror(errno) + ")");
  }
}

void writeStaged(const fs::path& file, std::string_view bytes, mode_t mode) {
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    f.close();
    if (!f) {
      const int err = errno;
      failed(file.string() + ": cannot write the staged file (" + std::strerror(err) + ")",
             err == ENOSPC || err == EDQUOT ? "make room on that disk, or choose another place with -o"
                                            : "choose another place with -o");
    }
  }
  if (::chmod(file.c_str(), mode) != 0) failed(file.string() + ": cannot set its mode (" + std::strerror(errno) + ")");
}

void copyStaged(const fs::path& from, const fs::path& to, mode_t mode) {
  std::error_code ec;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
    failed(to.string() + ": cannot copy " + from.string() + " into the package (" + ec.message() + ")",
           ec == std::errc::no_space_on_device ? "make room on that disk, or choose another place with -o"
                                               : "choose another place with -o");
  if (::chmod(to.c_str(), mode) != 0) failed(to.string() + ": cannot set its mode (" + std::strerror(errno) + ")");
}

// What the package takes on disk, in KiB as dpkg counts it: each file
// rounded up, one for every other entry.
uint64_t installedSizeKiB(const fs::path& root) {
  uint64_t kib = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename() == "DEBIAN" && it.depth() == 0) {
      it.disable_recursion_pending();
      continue;
    }
    const auto status = it->symlink_status(ec);
    if (fs::is_regular_file(status)) kib += (it->file_size(ec) + 1023) / 1024;
    else kib += 1;
  }
  return kib;
}

// Today (UTC), or the day SOURCE_DATE_EPOCH names for a reproducible build.
std::string releaseDate() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0' && v >= 0) now = std::time_t(v);
  }
  std::tm day{};
  ::gmtime_r(&now, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

std::string readPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

DebianPlan planDebianPackage(const TProjectItem& settings, const std::string& projectPath, const fs::path& output,
                             const std::string& iconSource) {
  DebianPlan plan;
  deb::PackageFacts& facts = plan.facts;
  const std::string title = text::trim(settings.AppTitle);
  facts.name = deb::packageNameFrom(title);
  if (facts.name.empty()) facts.name = deb::packageNameFrom(fs::path(projectPath).stem().string());
  if (facts.name.empty())
    throw PackError(projectPath + ": no Debian package name can be made of \"appTitle\" " + quoted(title) +
                        " or of the project file's name",
                    "give \"appTitle\" a name with ASCII letters or digits, e.g. \"Quill Notes\" (packaged as "
                    "quill-notes)");
  const auto version = deb::debianVersionFrom(settings.Version);
  if (!version)
    throw PackError(projectPath + ": \"version\" " + quoted(settings.Version) + " is no Debian package version",
                    "give \"version\" a version that starts with a digit and holds only letters, digits and . + ~ -, "
                    "e.g. \"1.2.0\"");
  facts.version = *version;

  for (const char* tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps"})
    if (findInPath(tool).empty())
      throw PackError(std::string(tool) + ": not found; --deb builds the package with dpkg-deb and names the "
                                          "libraries the program needs with dpkg-shlibdeps",
                      kInstallTools, PackFailure::Output);
  const ToolResult arch = runTool("dpkg", {"--print-architecture"});
  facts.architecture = text::trim(arch.out);
  if (arch.exitCode != 0 || facts.architecture.empty() ||
      !std::all_of(facts.architecture.begin(), facts.architecture.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
    throw PackError("dpkg --print-architecture failed: " + lastLines(arch.err + arch.out), kInstallTools,
                    PackFailure::Output);

  facts.title = title.empty() ? facts.name : title;
  facts.description = settings.Description;
  facts.author = settings.Author;
  facts.company = settings.Company;
  facts.email = settings.Email;
  facts.website = settings.Website;
  facts.appId = deb::applicationId(settings.Website, facts.name);
  plan.iconSource = iconSource;
  plan.iconSetting = text::trim(settings.AppIconFile);
  plan.target = output.parent_path() / (facts.name + "_" + facts.version + "_" + facts.architecture + ".deb");
  check::checkOutputTarget(plan.target, {projectPath, output.string()});
  return plan;
}

namespace {

// Which of `names` dpkg has installed on this system. dpkg-query exits 1
// when some name is unknown here, and lists the others all the same.
std::vector<std::string> installedPackages(const std::vector<std::string>& names) {
  std::vector<std::string> args{"-W", "-f=${Package} ${db:Status-Status}\n"};
  args.insert(args.end(), names.begin(), names.end());
  const ToolResult r = runTool("dpkg-query", args);
  std::vector<std::string> installed;
  for (std::string_view rest = r.out; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest = line.size() < rest.size() ? rest.substr(line.size() + 1) : std::string_view();
    if (const size_t blank = line.find(' '); blank != std::string_view::npos && line.substr(blank + 1) == "installed")
      installed.emplace_back(line.substr(0, blank));
  }
  return installed;
}

} // namespace

std::string buildDebianPackage(const DebianPlan& plan, const fs::path& exe, const std::vector<std::string>& externalFiles,
                               const std::function<void(const std::string&, const std::string&)>& warn) {
  deb::PackageFacts facts = plan.facts;
  const StagingFolder staging(plan.target);
  // dpkg-shlibdeps looks for debian/control in its working folder and
  // expects the files below debian/<package>.
  makeFolders(staging.path(), "debian");
  writeStaged(staging.path() / "debian" / "control", "", 0644);
  const fs::path root = staging.path() / "debian" / facts.name;
  const fs::path programDir = fs::path(deb::programFolder(facts)).relative_path();
  makeFolders(staging.path(), fs::path("debian") / facts.name / programDir);
  const fs::path program = root / programDir / facts.name;
  copyStaged(exe, program, 0755);

  // The external files keep their places beside the program.
  std::error_code canonical;
  const fs::path outputFolder = fs::weakly_canonical(exe.parent_path(), canonical);
  for (const auto& file : externalFiles) {
    const fs::path relative = fs::path(file).lexically_relative(outputFolder);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." ||
        relative == fs::path(facts.name))
      failed(file + ": an external file outside the program's folder cannot go into the package",
             "give it a plain name below the output folder");
    makeFolders(root, programDir / relative.parent_path());
    copyStaged(file, root / programDir / relative, 0644);
  }

  if (!plan.iconSource.empty()) {
    if (const auto icon = deb::installableIcon(readPicture(plan.iconSource))) {
      makeFolders(root, icon->folder);
      writeStaged(root / icon->folder / (facts.appId + ".png"), icon->png, 0644);
      facts.iconName = facts.appId;
    } else
      warn(plan.iconSetting + ": the package's desktop entry gets no icon: desktops show PNG icons, and this "
                              "picture is no PNG (nor an ICO file holding one)",
           "save the icon as a PNG (a square of 48, 128 or 256 pixels, say) and name it in \"appIconFile\"");
  }

  makeFolders(root, "usr/bin");
  const fs::path launcher = root / fs::path(deb::launcherPath(facts)).relative_path();
  std::error_code ec;
  fs::create_symlink(fs::path(deb::programFolder(facts)) / facts.name, launcher, ec);
  if (ec) failed(launcher.string() + ": cannot make the launcher link (" + ec.message() + ")");
  makeFolders(root, "usr/share/applications");
  writeStaged(root / "usr/share/applications" / (facts.appId + ".desktop"), deb::desktopEntryText(facts), 0644);
  makeFolders(root, "usr/share/metainfo");
  writeStaged(root / "usr/share/metainfo" / (facts.appId + ".metainfo.xml"), deb::metainfoText(facts, releaseDate()),
              0644);

  const ToolResult shlibs =
      runTool("dpkg-shlibdeps", {"-O", "-e" + program.lexically_relative(staging.path()).string()}, staging.path());
  for (std::string_view rest = shlibs.out; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest = line.size() < rest.size() ? rest.substr(line.size() + 1) : std::string_view();
    if (line.starts_with("shlibs:Depends=")) facts.depends = text::trim(line.substr(15));
  }
  if (shlibs.exitCode != 0 || !deb::isValidDependsLine(facts.depends))
    failed("dpkg-shlibdeps cannot name the libraries of " + exe.string() + ": " +
               lastLines(shlibs.err.empty() ? shlibs.out : shlibs.err),
           "check that the host's libraries come from installed Debian packages; " + std::string(kInstallTools));
  // The libraries the host opens itself, by the names of this system's
  // packages first (libzip5 on Debian 13, libzip4 on 12), each with the
  // other release's name as an alternative.
  const std::vector<std::string> here = installedPackages(deb::dependsPackageNames(deb::kOpenedLibraryDepends));
  facts.depends += ", " + deb::preferInstalled(deb::kOpenedLibraryDepends, [&](const std::string& package) {
    return std::find(here.begin(), here.end(), package) != here.end();
  });

  facts.installedSizeKiB = installedSizeKiB(root);
  makeFolders(root, "DEBIAN");
  writeStaged(root / "DEBIAN" / "control", deb::controlText(facts), 0644);

  const fs::path built = staging.path() / plan.target.filename();
  const ToolResult build = runTool("dpkg-deb", {"--root-owner-group", "--build", root.string(), built.string()});
  if (build.exitCode != 0) failed("dpkg-deb cannot build " + plan.target.string() + ": " + lastLines(build.err));
  if (std::rename(built.c_str(), plan.target.c_str()) != 0)
    failed(plan.target.string() + ": cannot write the package (" + std::strerror(errno) + ")");
  return plan.target.string();
}

} // namespace brn::pack
