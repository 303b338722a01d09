#pragma once
// Keeping the program's memory (the decrypted pages and scripts among it)
// from other processes: no other process of the same user may read it
// through /proc/<pid>/mem or attach a debugger (PR_SET_DUMPABLE 0), and a
// crash writes no core file (RLIMIT_CORE 0, which the browser engine's
// processes inherit). A project in developer mode keeps both, so that its
// author can debug.
#include <string>
#include <string_view>

namespace brn::platform {

// True unless the project's `developer` setting is "true" (any case).
bool KeepsMemoryPrivate(std::string_view developerSetting);

// PR_SET_DUMPABLE: while a process is not dumpable, it writes no core file
// either. The program starts so, before it knows its settings, and opens up
// again for developer mode. Empty on success, else what failed.
std::string SetProcessDumpable(bool dumpable);

// Makes this process non-dumpable and sets its core file limit (soft and
// hard) to 0. Empty on success, else what failed, for the debug output.
std::string MakeProcessMemoryPrivate();

} // namespace brn::platform
