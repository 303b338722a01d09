#include "window/PopoutMode.h"

#include "window/MainWindow.h"

#include <QTimer>

namespace brn::host {

TPopoutMode::TPopoutMode(TfrmMain& window) : QObject(&window), W(window) {
  FMouseTimer = new QTimer(this);
  FMouseTimer->setInterval(200);
  connect(FMouseTimer, &QTimer::timeout, this, &TPopoutMode::CheckMousePosition);
}

void TPopoutMode::SetEnabled(bool on) {
  if (on) {
    FMouseTimer->start();
    return;
  }
  FMouseTimer->stop();
  if (W.windowFlags() & Qt::WindowStaysOnTopHint) {
    const bool visible = W.isVisible();
    W.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) W.show();
  }
}

void TPopoutMode::Stop() { FMouseTimer->stop(); }

void TPopoutMode::CheckMousePosition() {}

} // namespace brn::host
