#include "Packager.h"

#include "common/Text.h"
#include "content/ArchiveWriter.h"
#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "content/MemoryFileStore.h"
#include "platform/SiblingTemp.h"
#include "settings/PathUtils.h"
#include "settings/ProjectData.h"
#include "settings/ProjectManager.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace brn::pack {
namespace {

std::string readWholeFile(const std::string& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(what + " not found: " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError("Cannot read " + path);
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
  }
  void stage(const std::string& target, std::string_view bytes, mode_t mode) {
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    Staged s{-1, {}, target};
    s.fd = platform::createTempBeside(target, s.temp, 0600);
    if (s.fd < 0) throw PackError("Cannot write output file: " + target + ": " + std::strerror(errno));
    staged_.push_back(s);
    while (!bytes.empty()) {
      const ssize_t n = ::write(s.fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw PackError("Cannot write output file: " + target + ": " + std::strerror(errno));
      bytes.remove_prefix(size_t(n));
    }
    if (::fchmod(s.fd, mode) != 0 || ::fsync(s.fd) != 0)
      throw PackError("Cannot write output file: " + target + ": " + std::strerror(errno));
  }
  void commit() {
    for (auto& s : staged_) {
      if (std::rename(s.temp.c_str(), s.target.c_str()) != 0)
        throw PackError("Cannot write output file: " + s.target + ": " + std::strerror(errno));
      s.temp.clear();
    }
  }

private:
  struct Staged {
    int fd;
    std::string temp, target;
  };
  std::vector<Staged> staged_;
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
std::vector<PlannedFile> planFiles(const TProjectData& data, const std::string& home, const fs::path& output) {
  std::error_code ec;
  const fs::path outputFolder = fs::weakly_canonical(output.parent_path(), ec);
  if (ec) throw PackError("Cannot write output file: " + output.string() + ": " + ec.message());
  std::vector<PlannedFile> planned;
  for (const auto& entry : data.FileManagement.Files) {
    if (!entry->Enabled || entry->IsVirtualFolder || entry->InclusionType == TFileInclusionType::fitExcluded) continue;
    PlannedFile p{entry.get(), {}, {}};
    try {
      p.source = TPathUtils::ResolveContainedPath(home, entry->RelativePath);
    } catch (const EPathError& e) {
      throw PackError("File listed in the project as " + entry->RelativePath + " is refused: " + e.what());
    }
    if (entry->StorageType == TFileStorageType::fstExternal) {
      const std::string name = entry->VirtualPath.empty() ? entry->RelativePath : entry->VirtualPath;
      const std::string refused = "External file listed in the project as " + entry->RelativePath +
                                  " is refused: its name " + name +
                                  " must be a relative name inside the output folder (no \"..\", root or drive)";
      if (!isPlainRelativeName(name)) throw PackError(refused);
      const fs::path target = outputFolder / (TPathUtils::ToFileSystemPath(name) + ".mdvn");
      // A link inside the output folder may not lead the file elsewhere either.
      const std::string folder = fs::weakly_canonical(target.parent_path(), ec).string();
      if (ec || !TPathUtils::IsPathBelow(folder, outputFolder.string(), true)) throw PackError(refused);
      p.outputFile = target.string();
    }
    planned.push_back(std::move(p));
  }
  return planned;
}

} // namespace

PackSummary packProject(const PackOptions& options) {
  std::error_code ec;
  if (!fs::is_regular_file(options.projectPath, ec)) throw PackError("Project file not found: " + options.projectPath);
  if (options.outputPath.empty()) throw PackError("No output file given (use -o OUTPUT)");
  if (!fs::is_regular_file(options.hostPath, ec))
    throw PackError("Host executable not found: " + options.hostPath + " (use --host PATH)");

  const std::string projectPath = fs::absolute(options.projectPath).lexically_normal().string();
  TProjectManager manager;
  if (!manager.LoadProjectFromPath(projectPath)) throw PackError("Cannot read project file: " + projectPath);
  TProjectData data;
  if (!data.LoadFromFile(projectPath)) throw PackError("Cannot read project file: " + projectPath);

  TProjectItem& settings = manager.Current();
  if (text::trim(settings.GUID).empty()) throw PackError("The project has no \"guid\": " + projectPath);
  settings.Builder = kBuilderVersion;
  std::string home = settings.GetProjectRoot();
  if (home.empty()) home = fs::path(projectPath).parent_path().string();
  const std::string contentPassword = contentPasswordFor(settings.ContentHash, settings.GUID);

  const fs::path output = fs::absolute(options.outputPath);
  const std::vector<PlannedFile> planned = planFiles(data, home, output);
  PackSummary summary;
  std::vector<ArchiveEntry> entries;
  StagedFiles staged;
  for (const auto& p : planned) {
    const TProjectFileEntry* entry = p.entry;
    std::string bytes = readWholeFile(p.source, "File listed in the project as " + entry->RelativePath + " is");
    if (entry->StorageType == TFileStorageType::fstExternal) {
      // Content files beside the executable are always stored encrypted.
      staged.stage(p.outputFile, THTMLEncryption::encrypt(bytes, contentPassword), 0644);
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
    image = image::writeResources(readWholeFile(options.hostPath, "Host executable"),
                                  {{"RCDATA", "SETTINGS", THTMLEncryption::encrypt(settingsJson, builtIn)},
                                   {"RCDATA", "WEBVIEW2LOADER_VER", THTMLEncryption::scramblePassword(builtIn)}});
    image += buildZipArchive(entries);
  } catch (const PackError&) {
    throw;
  } catch (const std::exception& e) {
    throw PackError(std::string("Cannot build ") + output.string() + ": " + e.what());
  }
  summary.outputBytes = image.size();
  staged.stage(output.string(), image, 0755);
  staged.commit();
  return summary;
}

std::string initProject(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw PackError("Folder not found: " + folder);
  const fs::path root = fs::absolute(folder).lexically_normal();
  std::string name = (root.has_filename() ? root.filename() : root.parent_path().filename()).string();
  const fs::path dir = root.has_filename() ? root : root.parent_path();
  const fs::path projectFile = dir / (name + ".web");
  if (fs::exists(projectFile, ec)) throw PackError("Project file already exists: " + projectFile.string());

  TProjectManager manager;
  auto item = std::make_unique<TProjectItem>(name, "1.0.0.0", text::newGuid());
  item->HomePage = "index.html";
  item->Builder = kBuilderVersion;
  TProjectData data;
  data.Project = manager.ProjectToJSON(*item)["project"];
  data.FileManagement.ProjectName = name;
  data.FileManagement.Author = item->Author;
  data.FileManagement.Version = item->Version;

  std::vector<fs::path> files;
  const std::string realDir = fs::canonical(dir, ec).string();
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string fname = it->path().filename().string();
    if (!fname.empty() && fname[0] == '.') {  // hidden files and folders (.git) are not content
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path() == projectFile) continue;
    // A link to a file outside the folder would be refused when packing.
    std::error_code linkError;
    const std::string real = fs::weakly_canonical(it->path(), linkError).string();
    if (linkError || !TPathUtils::IsPathBelow(real, realDir, false)) continue;
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    TProjectFileEntry* e = data.FileManagement.AddFile(f.string(), dir.string());
    if (!e) continue;
    const std::string ext = text::toLower(f.extension().string());
    e->Encrypted = ext == ".html" || ext == ".htm" || ext == ".js";
  }
  if (!data.SaveToFile(projectFile.string())) throw PackError("Cannot write project file: " + projectFile.string());
  return projectFile.string();
}

} // namespace brn::pack
