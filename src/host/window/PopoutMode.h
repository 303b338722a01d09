#pragma once
// TPopoutMode: the popout edge mode. While it is on, a 200 ms timer checks
// whether the pointer touches the chosen screen edge; the window then pops
// up there, and goes back to the tray when the pointer leaves it. Whether
// the pointer is in the window follows the window's own surface around the
// page as well.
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

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TfrmMain& W;
  QTimer* FMouseTimer = nullptr;
  bool FPointerLeftPage = false; // the pointer has just left the page's panel
};

} // namespace brn::host
