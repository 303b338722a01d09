#pragma once
// TStartAnimation: how the main window appears. It is shown fully
// transparent; a second later the background picture of the settings (a
// still image or an animated GIF from the packaged content) comes up at
// once behind the page, or, without one, the window fades in over half a
// second.
#include <QElapsedTimer>
#include <QObject>

class QLabel;
class QRect;
class QTimer;

namespace brn::host {

class TfrmMain;

class TStartAnimation : public QObject {
  Q_OBJECT
public:
  explicit TStartAnimation(TfrmMain& window);

  // The window has been shown for the first time.
  void Begin();
  // The background picture covers the client area.
  void Layout(const QRect& client);

private:
  void StartStep();
  // True when the picture is up; false without one, or when it cannot be read.
  bool SetUpBackgroundImage();
  void FadeInTick();

  TfrmMain& W;
  QTimer* FTimer = nullptr;
  bool FStartStepDone = false;
  QElapsedTimer FFadeClock;
  QLabel* FBackgroundImage = nullptr;
};

} // namespace brn::host
