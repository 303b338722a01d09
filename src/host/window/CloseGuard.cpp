#include "window/CloseGuard.h"

#include "browser/BrowserView.h"
#include "browser/PageDialogs.h"
#include "common/HostLog.h"

#include <QTimer>

namespace brn::host {

using Step = chrome::CloseConsent::Step;

TCloseGuard::TCloseGuard(QObject* parent, std::function<void()> close)
    : QObject(parent), FClose(std::move(close)), FBound(new QTimer(this)) {
  FBound->setSingleShot(true);
  FBound->setInterval(int(chrome::kPageAnswerBound.count()));
  connect(FBound, &QTimer::timeout, this, [this] {
    if (FConsent.boundRunning()) DebugOutput(QStringLiteral("The page did not answer the close in time; closing"));
    Follow(FConsent.boundPassed());
  });
}

void TCloseGuard::SetPage(TBrowserPage* page) {
  FPage = page;
  connect(page, &QWebEnginePage::windowCloseRequested, this, [this] { Follow(FConsent.pageAgreed()); });
  connect(page, &TBrowserPage::leavePageAsked, this, [this] {
    FConsent.questionShown();
    Follow(Step::None);
  });
  connect(page, &TBrowserPage::leavePageAnswered, this,
          [this](bool leave) { Follow(FConsent.questionAnswered(leave)); });
}

void TCloseGuard::Request() {
  // The pages' dialogs go first: a page waiting for its dialog could not
  // answer, and one showing dialog after dialog would hold the close.
  TPageDialogs::SetProgramClosing(true);
  // A page whose process has gone cannot answer.
  Follow(FConsent.requested(FPage && FPage->renderProcessPid() > 0));
}

void TCloseGuard::Follow(Step step) {
  switch (step) {
  case Step::AskPage:
    // Runs the page's beforeunload; the engine reports the page letting
    // the close go as windowCloseRequested.
    FPage->triggerAction(QWebEnginePage::RequestClose);
    break;
  case Step::Close:
    FClosing = true;
    // Never from under a page that still waits for its dialog.
    TPageDialogs::WhenNoDialogWaits(this, [this] { FClose(); });
    break;
  case Step::None: break;
  }
  // A close the person gave up (chose to stay) lets the pages speak again.
  if (!FClosing && !FConsent.underWay()) TPageDialogs::SetProgramClosing(false);
  if (!FConsent.boundRunning()) FBound->stop();
  else if (!FBound->isActive()) FBound->start();
}

} // namespace brn::host
