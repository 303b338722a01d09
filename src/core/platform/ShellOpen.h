#pragma once
// Deciding how to open what the page names for "web.shell.execute": an
// address or a document goes to the desktop's handler, an executable file
// (or a program found in PATH) is started with the page's arguments, and a
// name that leads nowhere is reported as "file not found" or "path not
// found" without starting anything.
#include "platform/DesktopShell.h"

#include <string>
#include <vector>

namespace brn::platform {

struct ShellOpenPlan {
  enum class Kind { Program, Handler, Failed };
  Kind kind = Kind::Failed;
  std::string target;            // the program's path, or what the handler opens
  std::vector<std::string> args; // for a program
  int result = 0;                // for Failed: the shell result code
};

// True for "scheme:..." addresses (http:, mailto:, file:, ...).
bool looksLikeAddress(const std::string& text);

// `searchPath` is the PATH list used for bare program names.
ShellOpenPlan planShellOpen(const std::string& filePath, const std::string& arguments,
                            const std::string& searchPath);

// Plans with the host's PATH and carries the plan out; returns the result.
int shellOpen(DesktopShell& shell, const std::string& filePath, const std::string& arguments);

} // namespace brn::platform
