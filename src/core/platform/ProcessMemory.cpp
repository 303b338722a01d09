#include "platform/ProcessMemory.h"

#include "common/Text.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace brn::platform {

bool KeepsMemoryPrivate(std::string_view developerSetting) { return !text::iequals(developerSetting, "true"); }

std::string SetProcessDumpable(bool dumpable) {
  if (::prctl(PR_SET_DUMPABLE, dumpable ? 1 : 0, 0, 0, 0) == 0) return {};
  return std::string("PR_SET_DUMPABLE: ") + std::strerror(errno);
}

std::string MakeProcessMemoryPrivate() {
  std::string failed = SetProcessDumpable(false);
  const struct rlimit none {0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) {
    if (!failed.empty()) failed += "; ";
    failed += std::string("RLIMIT_CORE: ") + std::strerror(errno);
  }
  return failed;
}

} // namespace brn::platform
