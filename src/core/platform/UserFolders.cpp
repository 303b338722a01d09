#include "platform/UserFolders.h"

#include "common/Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brn::platform {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string configHome(const UserEnvironment& e) {
  if (!e.xdgConfigHome.empty() && e.xdgConfigHome.front() == '/') return e.xdgConfigHome;
  return e.home.empty() ? std::string() : e.home + "/.config";
}

std::string userFolder(const UserEnvironment& e, const char* entry, const char* fallback) {
  const std::string config = configHome(e);
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      std::string path = userDirsEntry(text.str(), entry, e.home);
      if (!path.empty()) return path;
    }
  }
  return e.home.empty() ? std::string() : e.home + "/" + fallback;
}

} // namespace

UserEnvironment UserEnvironment::current() {
  return {env("HOME"), env("XDG_CONFIG_HOME"), env("XDG_DATA_HOME"), env("TMPDIR")};
}

std::string userDirsEntry(const std::string& fileText, const std::string& name, const std::string& home) {
  std::istringstream lines(fileText);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const std::string t = text::trim(line);
    if (t.empty() || t.front() == '#') continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos || text::trim(t.substr(0, eq)) != name) continue;
    std::string value = text::trim(t.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The format allows "$HOME/..." or an absolute path; escapes are "\x" pairs.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    if (unescaped.rfind("$HOME", 0) == 0) unescaped = home + unescaped.substr(5);
    if (!unescaped.empty() && unescaped.front() == '/') found = unescaped; // the last entry wins
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

std::string userDesktopFolder(const UserEnvironment& e) { return userFolder(e, "XDG_DESKTOP_DIR", "Desktop"); }

std::string userDocumentsFolder(const UserEnvironment& e) {
  return userFolder(e, "XDG_DOCUMENTS_DIR", "Documents");
}

std::string userDataHome(const UserEnvironment& e) {
  if (!e.xdgDataHome.empty() && e.xdgDataHome.front() == '/') return e.xdgDataHome;
  return e.home + "/.local/share";
}

std::string temporaryFolder(const UserEnvironment& e) {
  std::string tmp = (!e.tmpDir.empty() && e.tmpDir.front() == '/') ? e.tmpDir : std::string("/tmp");
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(tmp, ec);
  if (!ec) tmp = canonical.string();
  return withTrailingSlash(tmp);
}

std::string withTrailingSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += '/';
  return path;
}

} // namespace brn::platform
