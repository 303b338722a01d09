#include "window/AboutBox.h"

#include "common/HostLog.h"
#include "window/MainWindow.h"

namespace brn::host {

void ShowAboutBox(TfrmMain&) {
  // The About window opens here once it exists.
  DebugOutput(QStringLiteral("About window requested"));
}

} // namespace brn::host
