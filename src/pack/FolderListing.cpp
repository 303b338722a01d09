#include "FolderListing.h"

#include "ApiFiles.h"
#include "Packager.h"

#include "common/Text.h"
#include "content/ExecutableImage.h"
#include "settings/PathUtils.h"
#include "settings/ProjectData.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace brn::pack {
namespace {

bool isSkippedFolder(const std::string& name) { return name.empty() || name[0] == '.' || name == "node_modules"; }

bool endsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A program the packer wrote: an ELF image that carries packed settings.
bool isPackedProgram(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, 4) || std::string_view(magic, 4) != "\x7f" "ELF") return false;
  try {
    return image::findResource(path.string(), "RCDATA", "SETTINGS").has_value();
  } catch (const std::exception&) {
    return false;
  }
}

bool isContentName(const std::string& fileName) {
  const std::string lower = text::toLower(fileName);
  if (lower.empty() || lower[0] == '.') return false;
  if (lower == "tsconfig.json" || lower == kTypesFileName || lower == kSchemaFileName) return false;
  for (const char* tail : {".ts", ".tsx", ".mts", ".cts", ".map", ".mdvn"})
    if (endsWith(lower, tail)) return false;
  return true;
}

// Walks the folder; `take` decides on each regular file inside it.
template <typename Take>
std::vector<fs::path> walk(const fs::path& dir, Take take) {
  std::error_code ec;
  const std::string realDir = fs::canonical(dir, ec).string();
  std::vector<fs::path> files;
  // A folder that cannot be read stops the run: a project that silently
  // lacks its files would only fail later, or pack an application without them.
  const auto unreadable = [](const fs::path& folder, const std::error_code& error) {
    return PackError(folder.string() + ": folder cannot be read (" + error.message() + ")",
                     "give yourself read access (chmod -R u+rX " + folder.string() +
                         "), or move it out of the application's folder");
  };
  std::vector<fs::path> folders{dir};
  while (!folders.empty()) {
    const fs::path folder = folders.back();
    folders.pop_back();
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code typeError;
      if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
        if (!isSkippedFolder(name)) folders.push_back(it->path());
        continue;
      }
      if (!it->is_regular_file(typeError) || !take(it->path())) continue;
      // A link to a file outside the folder would be refused when packing.
      std::error_code linkError;
      const std::string real = fs::weakly_canonical(it->path(), linkError).string();
      if (linkError || !TPathUtils::IsPathBelow(real, realDir, false)) continue;
      files.push_back(it->path());
    }
    if (ec) throw unreadable(folder, ec);
  }
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

std::vector<fs::path> contentFiles(const fs::path& folder, const fs::path& projectFile) {
  return walk(folder, [&](const fs::path& p) {
    return p != projectFile && isContentName(p.filename().string()) && !isPackedProgram(p);
  });
}

std::vector<fs::path> sourceMaps(const fs::path& folder) {
  return walk(folder, [](const fs::path& p) {
    const std::string name = text::toLower(p.filename().string());
    return !name.empty() && name[0] != '.' && endsWith(name, ".map");
  });
}

void applyNewEntryDefaults(TProjectFileEntry& entry) {
  const std::string ext = text::toLower(fs::path(TPathUtils::ToFileSystemPath(entry.RelativePath)).extension().string());
  entry.Encrypted = ext == ".html" || ext == ".htm" || ext == ".js" || ext == ".mjs" || ext == ".cjs";
}

} // namespace brn::pack
