/*
 * Reveals the main window in two phases driven by one timer. Begin arms it for a second; the first
 * tick runs StartStep, which either puts up the background picture and makes the window opaque at
 * once, or restarts the timer at 16 ms for the fade. FStartStepDone tells the later ticks apart
 * from the first.
 */
#include "window/StartAnimation.h"

#include "window/MainWindow.h"

#include "common/PathParts.h"
#include "common/QtText.h"
#include "window/WindowRules.h"

#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QTimer>

namespace brn::host {

TStartAnimation::TStartAnimation(TfrmMain& window) : QObject(&window), W(window) {
  FTimer = new QTimer(this);
  connect(FTimer, &QTimer::timeout, this, [this] {
    if (!FStartStepDone) StartStep();
    else FadeInTick();
  });
}

void TStartAnimation::Begin() { FTimer->start(1000); }

void TStartAnimation::Layout(const QRect& client) {
  if (FBackgroundImage) FBackgroundImage->setGeometry(client);
}

void TStartAnimation::StartStep() {
  // The timer repeats, so it must stop here or the picture case would go on into fade ticks.
  FTimer->stop();
  FStartStepDone = true;
  if (SetUpBackgroundImage()) {
    W.setWindowOpacity(1.0);
    W.update();
    return;
  }
  // Fade in.
  FFadeClock.start();
  FTimer->start(16);
}

bool TStartAnimation::SetUpBackgroundImage() {
  const std::string configured = W.Current().BackgroundImg;
  if (configured.empty()) return false;
  try {
    const QString name = qs(std::string(pathparts::fileNamePartEitherSlash(configured)));
    // A setting of "sky.gif" is looked up as "appback-sky.gif".
    const auto bytes = W.MemoryFiles().GetMemoryFileStream(("appback-" + name).toStdString());
    if (!bytes) return false;
    const QByteArray data = QByteArray::fromStdString(*bytes);
    QWidget* client = W.ClientAreaWidget();
    auto* picture = new QLabel(client);
    picture->setObjectName(QStringLiteral("BackgroundImage"));
    picture->setScaledContents(true);
    if (name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
      // The movie reads its frames from the buffer while it plays, so both belong to the label and
      // go when it is deleted.
      auto* buffer = new QBuffer(picture);
      buffer->setData(data);
      buffer->open(QIODevice::ReadOnly);
      auto* movie = new QMovie(buffer, QByteArray(), picture);
      if (!movie->isValid()) {
        delete picture;
        return false;
      }
      movie->setSpeed(100);
      picture->setMovie(movie);
      movie->start();
    } else {
      QPixmap pixmap;
      if (!pixmap.loadFromData(data)) {
        delete picture;
        return false;
      }
      picture->setPixmap(pixmap);
    }
    FBackgroundImage = picture;
    FBackgroundImage->setGeometry(client->rect());
    // Goes beneath its siblings in the client area, so that it does not cover the page.
    FBackgroundImage->lower();
    FBackgroundImage->show();
    return true;
  } catch (...) {
    return false;
  }
}

void TStartAnimation::FadeInTick() {
  // Opacity follows elapsed time, not a tick count: late ticks make the fade coarser, not longer.
  const qint64 t = FFadeClock.elapsed();
  if (t < 500) {
    W.setWindowOpacity(FadeInOpacity(t) / 255.0);
    return;
  }
  W.setWindowOpacity(1.0);
  FTimer->stop();
}

} // namespace brn::host
