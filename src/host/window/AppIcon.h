#pragma once
// The program's icon: the picture the project names in "appIconFile", read
// from the packaged files, for the window (and so the taskbar), the tray and
// the About box.
#include <QIcon>

#include <string>

namespace brn {
class MemoryFileStore;
}

namespace brn::host {

class TfrmMain;

// The icon of the stored file the setting names (as listed in the project,
// else by its file name alone); a null icon when the setting is empty or
// the file is missing or no picture. Every picture of an icon file (an .ico
// holds several sizes) becomes one size of the icon.
QIcon LoadAppIcon(const MemoryFileStore& store, const std::string& appIconFile);

// Makes the project's icon the application's and the window's; without one
// the desktop's generic icon stays.
void ApplyAppIcon(TfrmMain& window);

} // namespace brn::host
