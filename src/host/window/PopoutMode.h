#pragma once
// TPopoutMode: the popout edge mode. While it is on, a 200 ms timer checks
// whether the pointer touches the chosen screen edge; the window then pops
// up there, and goes back to the tray when the pointer leaves it.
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
  // One check of the pointer against the edge the user chose.
  void CheckMousePosition();

private:
  TfrmMain& W;
  QTimer* FMouseTimer = nullptr;
};

} // namespace brn::host
