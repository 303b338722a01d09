/*
 * Explains in one terminal line why a development run could not serve a requested name. The name
 * is decoded, then looked up in the run's file list, and only an unlisted name is looked for on
 * disk inside the project folder. The files are examined at the time of the call, so the reason
 * reflects the disk as it is then.
 */
#include "content/DevelopmentNotFound.h"

#include "common/TerminalText.h"
#include "common/Text.h"
#include "content/ResourceServer.h"

#include <algorithm>
#include <filesystem>

namespace brn::dev {

namespace {

namespace fs = std::filesystem;

std::string withBackslashes(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The file `name` would be in the project's folder; empty when the name
// leads out of it.
fs::path inFolder(const std::string& folder, const std::string& name) {
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const fs::path root = fs::path(folder).lexically_normal();
  const fs::path path = (root / fs::path(relative).relative_path()).lexically_normal();
  const fs::path inside = path.lexically_relative(root);
  // Works on the path text alone, after ".." is resolved: in /p/app, "../x.js" becomes /p/x.js,
  // whose relative form starts with ".." and is refused.
  if (inside.empty() || *inside.begin() == "..") return {};
  return path;
}

} // namespace

std::string notFoundLine(const DevelopmentRun& run, std::string_view requestName) {
  // The name as a file name: "file:///" followed by it, decoded as the server does.
  std::string name = localPathForFileUri("file:///" + std::string(requestName));
  if (!name.empty() && name.front() == '/') name.erase(0, 1);

  std::string reason = "missing from the folder";
  const std::string storeName = withBackslashes(name);
  // Listed names use backslashes, so the name is converted first; letter case is ignored.
  const auto listed = std::find_if(run.files.begin(), run.files.end(),
                                   [&](const ServedFile& f) { return text::iequals(f.name, storeName); });
  std::error_code ec;
  if (listed != run.files.end()) {
    if (fs::is_regular_file(listed->path, ec) && fs::file_size(listed->path, ec) == 0 && !ec)
      reason = "empty in the folder (an empty file is not served)";
  } else if (const fs::path path = inFolder(run.folder, name); !path.empty() && fs::is_regular_file(path, ec)) {
    reason = "not listed in " + fs::path(run.projectFile).filename().string();
  }
  // The name comes from a page, so the whole line goes through printable before it can reach a
  // terminal.
  return terminal::printable("404 " + name + " \u2014 " + reason);
}

} // namespace brn::dev
