#include "startup/LibraryCheck.h"

#include "common/HostLog.h"
#include "common/MessageBox.h"
#include "platform/ZipLibrary.h"
#include "startup/StartUp.h"

#include <QString>

#include <cstdio>

namespace brn::host {

bool OpenedLibrariesPresent() {
  try {
    brn::platform::requireZipLibrary();
    return true;
  } catch (const brn::platform::ZipLibraryMissing& e) {
    // The terminal first: a start from a terminal may have no display for
    // the message box.
    std::fprintf(stderr, "%s: %s\n", ExecutablePath().toLocal8Bit().constData(), e.what());
    std::fflush(stderr);
    DebugOutput(QStringLiteral("Library missing: ") + QString::fromLocal8Bit(e.what()));
    ShowMessage(nullptr, QStringLiteral("This program needs a library that is not installed.\n\n") +
                             QString::fromLocal8Bit(e.what()));
    return false;
  }
}

} // namespace brn::host
