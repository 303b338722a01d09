// The program's memory kept from other processes: which setting keeps it
// open, and what the calls leave behind (checked in a child process, so
// the test program itself stays as it was).
#include "platform/ProcessMemory.h"
#include "TestSupport.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace platform = brn::platform;

TEST(ProcessMemory, OnlyDeveloperModeLeavesItOpen) {
  struct Case {
    const char* developer;
    bool keepsPrivate;
  } cases[] = {{"True", false}, {"true", false}, {"TRUE", false}, {"False", true}, {"", true},
               {" True", true}, {"yes", true},   {"1", true},     {"True ", true}};
  for (const Case& c : cases) EXPECT_EQ(platform::KeepsMemoryPrivate(c.developer), c.keepsPrivate) << c.developer;
}

TEST(ProcessMemory, ProcessBecomesNonDumpableWithoutCoreFiles) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: which check failed.
    const struct rlimit some {RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &some); // may fail without privilege; the call must still end at 0
    if (::prctl(PR_GET_DUMPABLE) != 1) ::_exit(10);
    if (!platform::MakeProcessMemoryPrivate().empty()) ::_exit(11);
    if (::prctl(PR_GET_DUMPABLE) != 0) ::_exit(12);
    struct rlimit now {};
    if (::getrlimit(RLIMIT_CORE, &now) != 0 || now.rlim_cur != 0 || now.rlim_max != 0) ::_exit(13);
    // The limit cannot be raised again.
    const struct rlimit raise {1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_CORE, &raise) == 0 && ::geteuid() != 0) ::_exit(14);
    // The process still reads its own /proc entries (the program's path).
    char exe[4096];
    if (::readlink("/proc/self/exe", exe, sizeof exe) <= 0) ::_exit(15);
    std::ifstream status("/proc/self/status");
    if (!status) ::_exit(16);
    // Developer mode opens it up again after the early closing.
    if (!platform::SetProcessDumpable(true).empty() || ::prctl(PR_GET_DUMPABLE) != 1) ::_exit(17);
    if (!platform::SetProcessDumpable(false).empty() || ::prctl(PR_GET_DUMPABLE) != 0) ::_exit(18);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
