#include "Packager.h"

#include "ApiFiles.h"
#include "DebianBuild.h"
#include "FolderListing.h"
#include "ProjectCheck.h"
#include "Report.h"
#include "RunProject.h"

#include "common/Text.h"
#include "content/ArchiveWriter.h"
#include "content/BuiltInStyles.h"
#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "content/MemoryFileStore.h"
#include "content/StyleFeatureScan.h"
#include "platform/SiblingTemp.h"
#include "settings/DevelopmentDefaults.h"
#include "settings/PathUtils.h"
#include "settings/ProjectData.h"
#include "settings/ProjectManager.h"
#include "settings/ProjectValidation.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace brn::pack {
namespace {

constexpr const char* kOldEngineHint =
    "the page will look broken in this engine: give the rule a fallback, or pack with a host built on a newer "
    "Qt WebEngine (Debian 13: Qt 6.8, Chrome 122)";

// `name` is how the message names the file (its name in the project).
std::string readWholeFile(const std::string& path, const std::string& name, PackFailure kind = PackFailure::Project) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(name + ": cannot be read (" + std::strerror(errno) + ")", {}, kind);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError(name + ": cannot be read (" + std::strerror(errno) + ")", {}, kind);
  return bytes;
}

int deflateLevel(TCompressionType c) {
  switch (c) {
    case TCompressionType::ctNone: return 0;
    case TCompressionType::ctFast: return 1;
    case TCompressionType::ctMaximum: return 9;
    case TCompressionType::ctNormal: break;
  }
  return 6;
}

// A password of 32 random characters for each output; only its scrambled
// form is stored in the image.
std::string newBuiltInPassword() {
  unsigned char raw[24];
  if (RAND_bytes(raw, sizeof raw) != 1) throw PackError("Random source failed");
  std::string b64 = text::base64Encode(std::string_view(reinterpret_cast<char*>(raw), sizeof raw));
  return b64;
}

// Files are written beside their target and renamed into place once
// complete, so a failed run never leaves a half-written output behind. The
// temporary files are named and locked as platform/SiblingTemp.h describes:
// each stays open (and locked) until it is renamed, and the ones a killed
// run left behind go with the next run that writes the same target.
class StagedFiles {
public:
  ~StagedFiles() {
    for (auto& s : staged_) {
      if (!s.temp.empty()) ::unlink(s.temp.c_str());
      ::close(s.fd);
    }
    // Folders made for a run that failed go again (the deepest first; a
    // folder something else was put in meanwhile stays).
    if (!committed_)
      for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) ::rmdir(it->c_str());
  }
  // `wrote` hears the number of bytes of each piece written.
  void stage(const std::string& target, std::string_view bytes, mode_t mode,
             const std::function<void(size_t)>& wrote = {}) {
    makeFolders(fs::path(target).parent_path());
    Staged s{-1, {}, target};
    s.fd = platform::createTempBeside(target, s.temp, 0600);
    if (s.fd < 0) fail(target);
    staged_.push_back(s);
    while (!bytes.empty()) {
      const ssize_t n = ::write(s.fd, bytes.data(), std::min<size_t>(bytes.size(), 1 << 20));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(target);
      bytes.remove_prefix(size_t(n));
      if (wrote) wrote(size_t(n));
    }
    if (::fchmod(s.fd, mode) != 0 || ::fsync(s.fd) != 0) fail(target);
  }
  void commit() {
    for (auto& s : staged_) {
      if (std::rename(s.temp.c_str(), s.target.c_str()) != 0) fail(s.target);
      s.temp.clear();
    }
    committed_ = true;
  }

private:
  [[noreturn]] static void fail(const std::string& target) {
    const int err = errno;
    std::string hint = err == ENOSPC || err == EDQUOT ? "make room on that disk, or choose another place with -o"
                                                      : "choose another place with -o";
    throw PackError(target + ": cannot write the output file (" + std::strerror(err) + ")", hint,
                    PackFailure::Output);
  }
  // Makes the missing folders of `folder`, remembering each one made.
  void makeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path f = folder; !f.empty() && !fs::exists(f, ec) && f != f.parent_path(); f = f.parent_path())
      missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0777) == 0) createdFolders_.push_back(*it);
      else if (errno != EEXIST) {
        const int err = errno;
        throw PackError(it->string() + ": cannot make the output folder (" + std::strerror(err) + ")",
                        "choose another place with -o", PackFailure::Output);
      }
    }
  }

  struct Staged {
    int fd;
    std::string temp, target;
  };
  std::vector<Staged> staged_;
  std::vector<fs::path> createdFolders_;
  bool committed_ = false;
};

// An external file's name below the output folder: "\"- or "/"-separated
// plain names, never "." or "..", a root or a drive.
bool isPlainRelativeName(const std::string& stored) {
  const std::string name = TPathUtils::ToFileSystemPath(TPathUtils::NormalizePathSeparators(stored));
  if (name.empty() || name.front() == '/' || name.find_first_of(std::string(":\0", 2)) != std::string::npos)
    return false;
  size_t pos = 0;
  for (;;) {
    const size_t slash = name.find('/', pos);
    const std::string part = name.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    pos = slash + 1;
  }
}

// What one enabled file of the project becomes.
struct PlannedFile {
  const TProjectFileEntry* entry;
  std::string source;     // canonical path inside the home folder
  std::string outputFile; // for an external file: where its ".mdvn" goes
};

// Checks every path before anything is read or written: each source must
// lie inside the home folder once links are followed, and each external file
// must land inside the output folder.
// Then every listed file must be there and readable; all that are not are
// named together.
// Each packed file's archive name with the file it is read from.
std::vector<std::pair<std::string, std::string>> packedSources(const std::vector<PlannedFile>& planned) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const PlannedFile& p : planned)
    out.emplace_back(p.entry->VirtualPath.empty() ? p.entry->RelativePath : p.entry->VirtualPath, p.source);
  return out;
}

std::vector<PlannedFile> planFiles(const TProjectData& data, const std::string& home, const fs::path& output) {
  std::error_code ec;
  const fs::path outputFolder = fs::weakly_canonical(output.parent_path(), ec);
  if (ec)
    throw PackError(output.parent_path().string() + ": the output folder cannot be reached (" + ec.message() + ")",
                    "choose another place with -o", PackFailure::Output);
  std::vector<PlannedFile> planned;
  std::vector<check::SourceProblem> problems;
  const std::string inside = "list only files inside the project's folder " + home + "; copy the file there first";
  size_t index = 0;
  for (const auto& entry : data.FileManagement.Files) {
    ++index;
    if (!entry->Enabled || entry->IsVirtualFolder || entry->InclusionType == TFileInclusionType::fitExcluded) continue;
    if (text::trim(entry->RelativePath).empty())
      throw PackError("entry " + std::to_string(index) + " of \"fileManagement\" -> \"files\" has no \"relativePath\"",
                      "give it the file's path below the project's folder, or remove the entry");
    PlannedFile p{entry.get(), {}, {}};
    try {
      p.source = TPathUtils::ResolveContainedPath(home, entry->RelativePath);
    } catch (const EPathError& e) {
      // A folder on the way that may not be entered keeps the path from
      // being resolved at all: say so rather than "refused".
      std::string full;
      try {
        full = TPathUtils::ResolveFullPath(home, entry->RelativePath);
      } catch (const EPathError&) {
      }
      if (!full.empty()) {
        check::SourceProblem problem = check::sourceProblem(full, home);
        if (problem.kind == check::SourceProblem::Unreadable) {
          problem.text = entry->RelativePath + ": " + problem.text;
          problems.push_back(std::move(problem));
          continue;
        }
      }
      throw PackError("File listed in the project as " + entry->RelativePath + " is refused: " + e.what(), inside);
    }
    if (entry->StorageType == TFileStorageType::fstExternal) {
      const std::string name = entry->VirtualPath.empty() ? entry->RelativePath : entry->VirtualPath;
      const std::string refused = "External file listed in the project as " + entry->RelativePath +
                                  " is refused: its name " + name +
                                  " must be a relative name inside the output folder (no \"..\", root or drive)";
      const std::string plain = "give it a plain name below the output folder, e.g. \"data\\\\file.json\"";
      if (!isPlainRelativeName(name)) throw PackError(refused, plain);
      const fs::path target = outputFolder / (TPathUtils::ToFileSystemPath(name) + ".mdvn");
      // A link inside the output folder may not lead the file elsewhere either.
      const std::string folder = fs::weakly_canonical(target.parent_path(), ec).string();
      if (ec || !TPathUtils::IsPathBelow(folder, outputFolder.string(), true)) throw PackError(refused, plain);
      p.outputFile = target.string();
    }
    if (check::SourceProblem problem = check::sourceProblem(p.source, home); problem.kind != check::SourceProblem::None) {
      problem.text = entry->RelativePath + ": " + problem.text;
      problems.push_back(std::move(problem));
      continue;
    }
    planned.push_back(std::move(p));
  }
  check::throwSourceProblems(problems);
  return planned;
}

// A project file read and checked as packing reads it.
struct OpenedProject {
  std::string projectPath; // absolute
  TProjectManager manager; // its settings, as the packed program carries them
  TProjectData data;       // its file list
  std::string home;        // the folder its files are read from
};

std::unique_ptr<OpenedProject> openProject(const std::string& givenPath) {
  auto p = std::make_unique<OpenedProject>();
  p->projectPath = fs::absolute(givenPath).lexically_normal().string();
  std::string loadError;
  if (!p->data.LoadFromFile(p->projectPath, &loadError)) check::projectFileUnusable(p->projectPath, loadError);
  check::reportFindings(p->projectPath, validateProjectJson(p->data.Source));
  if (!p->manager.LoadProjectFromPath(p->projectPath)) check::settingsUnusable(p->projectPath, p->data.Project);

  TProjectItem& settings = p->manager.Current();
  if (text::trim(settings.GUID).empty())
    throw PackError(p->projectPath + ": the project has no \"guid\"",
                    "give it one in its \"project\" object, e.g. \"guid\": \"" + text::newGuid() +
                        "\"; the program's saved data is kept under it");
  settings.Builder = kBuilderVersion;
  // The listed files and the home page lie below the project file's folder.
  p->home = fs::path(p->projectPath).parent_path().string();
  check::checkHomeFolder(p->projectPath, p->home);
  return p;
}

// The host executable must be a readable file.
void checkHost(const std::string& host) {
  const std::string where =
      "pass --host PATH to brennimar-host (the build writes it to build/src/host/brennimar-host; installed, it "
      "lies beside brennimar-pack)";
  struct stat st{};
  if (::stat(host.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      throw PackError(host + ": host executable not found", where, PackFailure::Host);
    throw PackError(host + ": host executable cannot be read (" + std::strerror(err) + ")", where, PackFailure::Host);
  }
  if (!S_ISREG(st.st_mode)) throw PackError(host + ": is not the host executable but a folder or device", where,
                                            PackFailure::Host);
  if (::access(host.c_str(), R_OK) != 0)
    throw PackError(host + ": host executable cannot be read (" + std::strerror(errno) + ")",
                    "give yourself read access to it (chmod u+r), or " + where, PackFailure::Host);
  check::checkHostIsOurs(host);
}

} // namespace

PackSummary packProject(const PackOptions& options) {
  if (options.outputPath.empty())
    throw PackError("no output file given", "add -o OUTPUT, the executable to write", PackFailure::Usage);
  const std::unique_ptr<OpenedProject> project = openProject(options.projectPath);
  checkHost(options.hostPath);
  TProjectManager& manager = project->manager;
  TProjectItem& settings = manager.Current();
  const std::string contentPassword = contentPasswordFor(settings.ContentHash, settings.GUID);

  const fs::path output = fs::absolute(options.outputPath).lexically_normal();
  const std::vector<PlannedFile> planned = planFiles(project->data, project->home, output);
  std::vector<std::string> packedNames, inputs{project->projectPath, options.hostPath};
  uint64_t totalBytes = 0;
  for (const auto& p : planned) {
    packedNames.push_back(p.entry->VirtualPath.empty() ? p.entry->RelativePath : p.entry->VirtualPath);
    inputs.push_back(p.source);
    std::error_code ec;
    const auto size = fs::file_size(p.source, ec);
    if (!ec) totalBytes += size;
  }
  check::checkHomePage(settings, project->projectPath, project->home, packedNames);
  const std::string iconSource = check::checkAppIcon(settings, project->projectPath, packedSources(planned));
  check::checkOutputTarget(output, inputs);
  std::optional<DebianPlan> debian;
  if (options.debianPackage) debian = planDebianPackage(settings, project->projectPath, output, iconSource);

  const auto report = [&](PackProgress::Stage stage, uint64_t done, uint64_t total) {
    if (options.progress) options.progress({stage, done, total});
  };
  PackSummary summary;
  std::vector<ArchiveEntry> entries;
  std::vector<std::pair<std::string, std::string>> external; // target, encrypted bytes
  report(PackProgress::Reading, 0, totalBytes);
  for (const auto& p : planned) {
    const TProjectFileEntry* entry = p.entry;
    std::string bytes = readWholeFile(p.source, entry->RelativePath);
    summary.sourceBytes += bytes.size();
    // Named as the file is in the folder ("css/site.css").
    for (std::string& warning :
         content::styleWarnings(TPathUtils::ToFileSystemPath(entry->RelativePath), bytes, options.engine))
      summary.warnings.push_back({std::move(warning), kOldEngineHint});
    report(PackProgress::Reading, std::min(summary.sourceBytes, totalBytes), totalBytes);
    if (entry->StorageType == TFileStorageType::fstExternal) {
      // Content files beside the executable are always stored encrypted.
      external.emplace_back(p.outputFile, THTMLEncryption::encrypt(bytes, contentPassword));
      summary.externalBytes += external.back().second.size();
      ++summary.externalFiles;
      continue;
    }
    if (entry->Encrypted) {
      bytes = THTMLEncryption::encrypt(bytes, contentPassword);
      ++summary.encryptedFiles;
    }
    entries.push_back({entry->GetArchivePath(), std::move(bytes), deflateLevel(entry->CompressionType)});
    ++summary.archivedFiles;
  }

  const std::string builtIn = newBuiltInPassword();
  const std::string settingsJson = manager.ProjectToJSON(settings).dump();
  std::string image;
  try {
    std::string host = readWholeFile(options.hostPath, options.hostPath, PackFailure::Host);
    if (!options.keepDebugInfo) host = image::dropDebugInfo(host);
    image = image::writeResources(host, styles::withBuiltInStyles(
                                            {{"RCDATA", "SETTINGS", THTMLEncryption::encrypt(settingsJson, builtIn)},
                                             {"RCDATA", "WEBVIEW2LOADER_VER", THTMLEncryption::scramblePassword(builtIn)}}));
  } catch (const PackError&) {
    throw;
  } catch (const std::exception& e) {
    throw PackError(options.hostPath + ": cannot be used as the host executable (" + e.what() + ")",
                    "pass --host PATH to the brennimar-host program built with this packer", PackFailure::Host);
  }
  try {
    constexpr uint64_t steps = 1000;
    report(PackProgress::Compressing, 0, steps);
    image += buildZipArchive(entries, [&](double done) {
      report(PackProgress::Compressing, uint64_t(std::clamp(done, 0.0, 1.0) * steps), steps);
    });
  } catch (const std::exception& e) {
    throw PackError(output.string() + ": the archive of the project's files cannot be built (" + e.what() + ")");
  }
  entries.clear();
  summary.outputBytes = image.size();

  // Nothing is written before every file was read and the image is whole.
  const uint64_t writeTotal = summary.outputBytes + summary.externalBytes;
  uint64_t written = 0;
  const auto wrote = [&](size_t n) { report(PackProgress::Writing, written += n, writeTotal); };
  report(PackProgress::Writing, 0, writeTotal);
  StagedFiles staged;
  for (const auto& [target, bytes] : external) staged.stage(target, bytes, 0644, wrote);
  staged.stage(output.string(), image, 0755, wrote);
  staged.commit();
  if (debian) {
    std::vector<std::string> externalFiles;
    for (const auto& file : external) externalFiles.push_back(file.first);
    summary.debianPackage = buildDebianPackage(*debian, output, externalFiles, [](const auto& message, const auto& hint) {
      std::fputs(report::warningText(message, hint).c_str(), stderr);
    });
  }
  return summary;
}

dev::DevelopmentRun planDevelopmentRun(const std::string& projectPath) {
  const std::unique_ptr<OpenedProject> project = openProject(projectPath);
  dev::DevelopmentRun run;
  run.projectFile = project->projectPath;
  std::error_code ec;
  run.folder = fs::canonical(project->home, ec).string();
  if (ec) run.folder = fs::absolute(project->home).lexically_normal().string();
  applyDevelopmentDefaults(project->data.Source, project->manager.Current());
  run.settingsJson = project->manager.ProjectToJSON(project->manager.Current()).dump();
  // External files are checked as if the program were written into the
  // project's folder; they are read from their sources all the same.
  const std::vector<PlannedFile> planned = planFiles(project->data, project->home, fs::path(run.folder) / "program");
  std::vector<std::string> packedNames;
  for (const PlannedFile& p : planned)
    packedNames.push_back(p.entry->VirtualPath.empty() ? p.entry->RelativePath : p.entry->VirtualPath);
  check::checkHomePage(project->manager.Current(), project->projectPath, project->home, packedNames);
  check::checkAppIcon(project->manager.Current(), project->projectPath, packedSources(planned));
  for (const PlannedFile& p : planned) {
    const TProjectFileEntry& entry = *p.entry;
    std::string name;
    if (entry.StorageType == TFileStorageType::fstExternal) {
      // The name of its ".mdvn" file below the program's folder, without ".mdvn".
      const std::string beside = fs::path(p.outputFile).lexically_relative(run.folder).generic_string();
      name = dev::storeNameForExternal(beside.substr(0, beside.size() - 5));
    } else
      name = dev::storeNameForArchived(entry.GetArchivePath());
    run.files.push_back({std::move(name), p.source});
  }
  // Source maps are not packed, but the developer tools ask for them while
  // the author works.
  for (const fs::path& map : sourceMaps(run.folder)) {
    const std::string name = dev::storeNameForArchived(
        TPathUtils::NormalizePathSeparators(map.lexically_relative(run.folder).generic_string()));
    const bool listed = std::any_of(run.files.begin(), run.files.end(),
                                    [&](const dev::ServedFile& f) { return text::iequals(f.name, name); });
    if (!listed) run.files.push_back({name, map.string()});
  }
  return run;
}

namespace {

// `folder` as the project's folder: absolute, without a trailing separator.
fs::path projectFolderOf(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw PackError(folder + ": folder not found", "give the folder that holds the application's pages");
  const fs::path root = fs::absolute(folder).lexically_normal();
  return root.has_filename() ? root : root.parent_path();
}

// Adds the files of `dir` that the list does not hold yet, with the
// settings --init gives; returns their names.
std::vector<std::string> addNewFiles(TProjectData& data, const fs::path& dir, const fs::path& projectFile) {
  std::vector<std::string> added;
  for (const auto& f : contentFiles(dir, projectFile)) {
    const std::string rel = TPathUtils::CalculateRelativePath(dir.string(), f.string());
    if (data.FileManagement.FindFile(rel)) continue;
    TProjectFileEntry* e = data.FileManagement.AddFile(f.string(), dir.string());
    if (!e) continue;
    applyNewEntryDefaults(*e);
    added.push_back(e->RelativePath);
  }
  return added;
}

void saveProject(const TProjectData& data, const fs::path& projectFile) {
  if (!data.SaveToFile(projectFile.string()))
    throw PackError(projectFile.string() + ": cannot write the project file (" + std::strerror(errno) + ")",
                    "give yourself write access to the folder", PackFailure::Output);
}

} // namespace

std::string initProject(const std::string& folder) {
  const fs::path dir = projectFolderOf(folder);
  const std::string name = dir.filename().string();
  const fs::path projectFile = dir / (name + ".web");
  std::error_code ec;
  if (fs::exists(projectFile, ec))
    throw PackError(projectFile.string() + ": project file already exists",
                    "bring its file list up to date with `brennimar-pack --update " + projectFile.string() +
                        "`, or pack it");

  TProjectManager manager;
  auto item = std::make_unique<TProjectItem>(name, "1.0.0.0", text::newGuid());
  item->HomePage = "index.html";
  item->Builder = kBuilderVersion;
  TProjectData data;
  data.SchemaRef = kSchemaFileName;
  data.Project = manager.ProjectToJSON(*item)["project"];
  // Left unset, the developer tools are on in a development run and off in
  // the packed program (settings/DevelopmentDefaults.h).
  data.Project["advanced"].erase("developer");
  data.FileManagement.ProjectName = name;
  data.FileManagement.Author = item->Author;
  data.FileManagement.Version = item->Version;
  addNewFiles(data, dir, projectFile);
  saveProject(data, projectFile);
  return projectFile.string();
}

ProjectUpdate updateProject(const std::string& projectPath) {
  const std::unique_ptr<OpenedProject> project = openProject(projectPath);
  const fs::path projectFile = project->projectPath;
  const fs::path dir = project->home;
  TProjectData& data = project->data;
  ProjectUpdate update;
  update.projectPath = project->projectPath;
  // Entries whose file is gone go; the others keep every setting.
  auto& files = data.FileManagement.Files;
  for (auto it = files.begin(); it != files.end();) {
    const TProjectFileEntry& e = **it;
    std::error_code ec;
    const bool gone = !e.IsVirtualFolder && !text::trim(e.RelativePath).empty() &&
                      !fs::exists(fs::symlink_status(fs::path(e.GetFullPath(dir.string())), ec));
    if (gone) {
      update.removed.push_back(e.RelativePath);
      it = files.erase(it);
    } else
      ++it;
  }
  for (auto& e : files)
    if (!e->IsVirtualFolder) e->UpdateFileInfo(dir.string());
  update.added = addNewFiles(data, dir, projectFile);
  if (!update.added.empty() || !update.removed.empty()) data.FileManagement.Modified = nowLocal();
  // Editors that read "$schema" complete and check the settings.
  if (data.SchemaRef.empty()) data.SchemaRef = kSchemaFileName;
  saveProject(data, projectFile);
  return update;
}

} // namespace brn::pack
