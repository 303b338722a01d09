#pragma once
// TInstanceActivation: the running instance's side of a second start of the
// same program (startup/StartUp.h carries the messages). The second start
// cannot raise another process's window, so this instance restores and
// raises its own window for it, and answers.
#include "startup/InstanceName.h"

#include <QtGlobal>

namespace brn::host {

class TfrmMain;

class TInstanceActivation {
public:
  explicit TInstanceActivation(TfrmMain& window) : W(window) {}

  // The answer to one message: 1 when this instance took the activation
  // over; 0 for the hand-over of arguments (not accepted) and anything else.
  qint32 MessageReceived(const InstanceMessage& message);

private:
  qint32 Activate();
  void RestoreAndRaise();

  TfrmMain& W;
};

} // namespace brn::host
