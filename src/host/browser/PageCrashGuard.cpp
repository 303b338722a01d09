#include "browser/PageCrashGuard.h"

#include "common/HostLog.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace brn::host {

TPageCrashGuard::TPageCrashGuard(QWebEnginePage* page, QWidget* window, std::function<void()> onClose, bool watch)
    : QObject(page), FPage(page), FWindow(window), FOnClose(std::move(onClose)) {
  if (watch) connect(page, &QWebEnginePage::renderProcessTerminated, this, &TPageCrashGuard::processEnded);
}

void TPageCrashGuard::processEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
  if (status == QWebEnginePage::NormalTerminationStatus || !FPage) return;
  DebugOutput(QStringLiteral("Browser process failure: the page process ended (status %1, exit code %2)")
                  .arg(int(status))
                  .arg(exitCode));
  if (FAsking) return;
  if (FRecovery.pageProcessEnded(browser::CrashRecovery::Clock::now()) == browser::CrashRecovery::Decision::Ask) {
    ask();
    return;
  }
  // Out of the engine's own signal, as the page is still being torn down.
  QTimer::singleShot(0, FPage, [page = FPage] {
    if (page) page->triggerAction(QWebEnginePage::Reload);
  });
}

void TPageCrashGuard::ask() {
  FAsking = true;
  auto* box = new QMessageBox(QMessageBox::Warning, FWindow ? FWindow->windowTitle() : QString(),
                              QStringLiteral("The page stopped unexpectedly"), QMessageBox::NoButton, FWindow);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* reload = box->addButton(QStringLiteral("Reload"), QMessageBox::AcceptRole);
  box->addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
  box->setDefaultButton(reload);
  connect(box, &QMessageBox::finished, this, [this, box, reload] {
    FAsking = false;
    if (box->clickedButton() == reload) {
      FRecovery.reloadChosen();
      if (FPage) FPage->triggerAction(QWebEnginePage::Reload);
      return;
    }
    if (FOnClose) FOnClose();
  });
  box->open();
}

} // namespace brn::host
