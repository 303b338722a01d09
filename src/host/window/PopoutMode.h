#pragma once
// TPopoutMode: the popout edge mode. While it is on, a 200 ms timer checks
// whether the pointer touches the chosen screen edge; the window then pops
// up there, and goes back to the tray when the pointer leaves it.
#include "platform/PerUserSettings.h"

#include <QObject>

class QTimer;

namespace brn::host {

class TfrmMain;

class TPopoutMode : public QObject {
  Q_OBJECT
public:
  explicit TPopoutMode(TfrmMain& window);

  // Starts or stops the checks; stopping also makes the window a normal
  // (not topmost) window again.
  void SetEnabled(bool on);
  void Stop();
  // The timer's tick: one check against the edge the user chose.
  void OnMouseTimerTick();
  // One check of the pointer against the edge: pops the window up there,
  // or sends it back to the tray once the pointer has left edge and window.
  void CheckMousePosition(platform::TEdgePosition edge);

private:
  TfrmMain& W;
  QTimer* FMouseTimer = nullptr;
};

} // namespace brn::host
