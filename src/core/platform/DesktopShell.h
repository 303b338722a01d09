#pragma once
// The desktop's ways of opening things: the default handler for a file,
// folder or address (xdg-open), starting a program, and showing an item in
// the file manager. Results follow ShellResultCodes.h (above 32 = success).
#include <string>
#include <vector>

namespace brn::platform {

class DesktopShell {
public:
  virtual ~DesktopShell() = default;
  // Opens a file, folder or address with the program the desktop assigns to it.
  virtual int openWithHandler(const std::string& target) = 0;
  // Starts a program with an argument vector and does not wait for it.
  virtual int startProgram(const std::string& program, const std::vector<std::string>& args) = 0;
  // A file is shown selected in its folder; a folder is opened.
  virtual int showInFileManager(const std::string& path, bool isFolder) = 0;
};

} // namespace brn::platform
