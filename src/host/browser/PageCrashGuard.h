#pragma once
// Keeps a browser's page alive when its page process ends abnormally: the
// page is loaded again once, and when it dies again soon after, the person
// is asked ("The page stopped unexpectedly", Reload or Close) instead of
// being left with a grey window.
#include "browser/CrashRecovery.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QWidget;

namespace brn::host {

class TPageCrashGuard : public QObject {
  Q_OBJECT
public:
  // `onClose` runs when the person chooses Close; the question's window is
  // owned by `window`. With `watch`, it follows the page's process itself;
  // otherwise the owner calls processEnded.
  TPageCrashGuard(QWebEnginePage* page, QWidget* window, std::function<void()> onClose, bool watch = true);

  void processEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

private:
  void ask();

  QPointer<QWebEnginePage> FPage;
  QPointer<QWidget> FWindow;
  std::function<void()> FOnClose;
  browser::CrashRecovery FRecovery;
  bool FAsking = false;
};

} // namespace brn::host
