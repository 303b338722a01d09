#include "platform/ShellOpen.h"

#include "platform/ShellArguments.h"
#include "platform/ShellResultCodes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace brn::platform {

namespace {

// Something the kernel will run: an ELF image or a script with "#!".
// Documents that merely carry the execute bit (common on FAT and NTFS
// mounts) go to their handler instead.
bool isRunnable(const std::string& path) {
  if (::access(path.c_str(), X_OK) != 0) return false;
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  const auto n = in.gcount();
  if (n >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

std::string findInSearchPath(const std::string& name, std::string_view searchPath) {
  for (;;) {
    const std::size_t end = searchPath.find(':');
    std::string_view dir = searchPath.substr(0, end);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string_view::npos) return {};
    searchPath.remove_prefix(end + 1);
  }
}

ShellOpenPlan failed(int result) {
  ShellOpenPlan plan;
  plan.kind = ShellOpenPlan::Kind::Failed;
  plan.result = result;
  return plan;
}

} // namespace

bool looksLikeAddress(const std::string& text) {
  const std::size_t colon = text.find(':');
  // One letter before the colon would be a drive letter, not a scheme.
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

ShellOpenPlan planShellOpen(const std::string& filePath, const std::string& arguments, const std::string& searchPath) {
  if (filePath.find('\0') != std::string::npos) return failed(kShellFileNotFound);
  ShellOpenPlan plan;
  struct stat st {};
  if (::stat(filePath.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode) && isRunnable(filePath)) {
      plan.kind = ShellOpenPlan::Kind::Program;
      // A bare name would be looked up in PATH; this is the file in place.
      plan.target = filePath.find('/') == std::string::npos ? "./" + filePath : filePath;
      plan.args = splitArguments(arguments);
    } else {
      plan.kind = ShellOpenPlan::Kind::Handler;
      plan.target = filePath;
    }
    return plan;
  }
  const int error = errno;
  // A file of that name comes first; otherwise "scheme:..." is an address.
  if (looksLikeAddress(filePath)) {
    plan.kind = ShellOpenPlan::Kind::Handler;
    plan.target = filePath;
    return plan;
  }
  if (error != ENOENT) return failed(shellResultForErrno(error));
  if (filePath.find('/') == std::string::npos) {
    const std::string program = findInSearchPath(filePath, searchPath);
    if (program.empty()) return failed(kShellFileNotFound);
    plan.kind = ShellOpenPlan::Kind::Program;
    plan.target = program;
    plan.args = splitArguments(arguments);
    return plan;
  }
  std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  return failed(std::filesystem::is_directory(parent, ec) ? kShellFileNotFound : kShellPathNotFound);
}

int shellOpen(DesktopShell& shell, const std::string& filePath, const std::string& arguments) {
  const char* path = std::getenv("PATH");
  const ShellOpenPlan plan = planShellOpen(filePath, arguments, path ? path : "/usr/local/bin:/usr/bin:/bin");
  switch (plan.kind) {
  case ShellOpenPlan::Kind::Program: return shell.startProgram(plan.target, plan.args);
  case ShellOpenPlan::Kind::Handler: return shell.openWithHandler(plan.target);
  case ShellOpenPlan::Kind::Failed: break;
  }
  return plan.result;
}

} // namespace brn::platform
