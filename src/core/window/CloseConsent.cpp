#include "window/CloseConsent.h"

namespace brn::chrome {

CloseConsent::Step CloseConsent::close() {
  FState = State::Closed;
  return Step::Close;
}

CloseConsent::Step CloseConsent::requested(bool pageLive) {
  if (FState != State::Idle) return Step::None;
  if (!pageLive) return close();
  FState = State::Asking;
  return Step::AskPage;
}

CloseConsent::Step CloseConsent::pageAgreed() {
  if (!underWay()) return Step::None;
  return close();
}

void CloseConsent::questionShown() { FQuestionOpen = true; }

CloseConsent::Step CloseConsent::questionAnswered(bool leave) {
  FQuestionOpen = false;
  if (!underWay()) return Step::None;
  // Leaving: the page still unloads and then lets the close go, within a
  // fresh bound. Staying gives the close up.
  FState = leave ? State::Leaving : State::Idle;
  return Step::None;
}

CloseConsent::Step CloseConsent::boundPassed() {
  if (!boundRunning()) return Step::None;
  return close();
}

bool CloseConsent::boundRunning() const { return underWay() && !FQuestionOpen; }

} // namespace brn::chrome
