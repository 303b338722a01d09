#pragma once
// TCloseGuard: the person's close of the program goes through the main
// page first. The page's beforeunload runs (the engine's RequestClose); a
// page with unsaved work has the person asked whether to leave. The program
// ends when the page lets it go, stays as it is when the person chooses to
// stay, and ends anyway when the page says nothing within the bound
// (chrome::CloseConsent holds the decisions).
#include "window/CloseConsent.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace brn::host {

class TBrowserPage;

class TCloseGuard : public QObject {
  Q_OBJECT
public:
  // `close` ends the program; it runs from the event loop, never inside the
  // engine's or the window's own event.
  TCloseGuard(QObject* parent, std::function<void()> close);

  // The main page, once it exists.
  void SetPage(TBrowserPage* page);
  // The person asked to end the program.
  void Request();

private:
  void Follow(chrome::CloseConsent::Step step);

  QPointer<TBrowserPage> FPage;
  std::function<void()> FClose;
  chrome::CloseConsent FConsent;
  QTimer* FBound = nullptr;
  bool FClosing = false;
};

} // namespace brn::host
