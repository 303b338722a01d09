#pragma once
// Opening files, folders, addresses and programs for the page, and showing
// items in the file manager: xdg-open, programs started with an argument
// vector, and org.freedesktop.FileManager1 over D-Bus with opening the
// folder as the fallback.
#include "platform/DesktopShell.h"

namespace brn::host {

class TDesktopShell : public platform::DesktopShell {
public:
  int openWithHandler(const std::string& target) override;
  int startProgram(const std::string& program, const std::vector<std::string>& args) override;
  int showInFileManager(const std::string& path, bool isFolder) override;
};

} // namespace brn::host
