#pragma once
// The page's say before the person ends the program. A close the person
// asks for (the window's close button, Alt+F4, Exit in a menu, Esc) first
// runs the page's beforeunload; a page with unsaved work can then have the
// person asked whether to leave. The program ends once the page lets it go,
// and keeps running, unchanged, when the person chooses to stay. A page that
// never answers (its process hung or gone) cannot hold the program: once the
// bound has passed without a question on screen, the program ends anyway.
#include <chrono>

namespace brn::chrome {

// How long the page may take to let the close go, or to put its question,
// and, once the person chose to leave, to finish its unload.
inline constexpr std::chrono::milliseconds kPageAnswerBound{5000};

class CloseConsent {
public:
  enum class Step {
    None,    // nothing to do now
    AskPage, // run the page's beforeunload and start the bound
    Close    // end the program now
  };

  // The person asked to end the program. `pageLive`: a page whose process
  // runs and can answer. A request while one is under way changes nothing.
  Step requested(bool pageLive);
  // The page let the close go (beforeunload passed, or the person chose to
  // leave and the page unloaded). Outside a close it means nothing.
  Step pageAgreed();
  // The page's leave-page question went on screen / was answered. A
  // question that belongs to a navigation rather than to a close only
  // holds the bound while it is open.
  void questionShown();
  Step questionAnswered(bool leave);
  // The bound has passed.
  Step boundPassed();

  // The bound runs: a close waits on the page with no question on screen.
  // It starts afresh each time this turns true.
  bool boundRunning() const;
  // A close is under way (asked, not yet ended or given up).
  bool underWay() const { return FState == State::Asking || FState == State::Leaving; }

private:
  enum class State { Idle, Asking, Leaving, Closed };
  Step close();

  State FState = State::Idle;
  bool FQuestionOpen = false;
};

} // namespace brn::chrome
