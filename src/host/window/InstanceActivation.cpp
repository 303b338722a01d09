#include "window/InstanceActivation.h"

#include "window/MainWindow.h"

#include "common/HostLog.h"

namespace brn::host {

qint32 TInstanceActivation::MessageReceived(const InstanceMessage& message) {
  switch (message.msg) {
  case kMsgCopyData:
    // The new instance restores and raises this window before it sends
    // either message; here the running instance does that on its behalf.
    RestoreAndRaise();
    return 0; // the hand-over of arguments is not accepted
  case kMsgActivateInstance:
    return Activate();
  default:
    return 0;
  }
}

// A window minimized while maximized comes back maximized.
void TInstanceActivation::RestoreAndRaise() {
  if (W.isMinimized()) W.setWindowState(W.windowState() & ~Qt::WindowMinimized);
  W.raise();
  W.activateWindow();
}

qint32 TInstanceActivation::Activate() {
  DebugOutput(QStringLiteral("Activated by another instance"));
  RestoreAndRaise();
  W.BringTheWindowUp();
  return 1;
}

} // namespace brn::host
