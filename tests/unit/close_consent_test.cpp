// The page's say before the person ends the program: asking the page, the
// person's answer, and the bound that keeps a silent page from holding the
// program.
#include "window/CloseConsent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brn::chrome {
namespace {

using Step = CloseConsent::Step;

TEST(CloseConsent, WithoutALivePageTheProgramEndsAtOnce) {
  CloseConsent c;
  EXPECT_EQ(c.requested(false), Step::Close);
  EXPECT_FALSE(c.boundRunning());
  // Ended once: nothing further starts another close.
  EXPECT_EQ(c.requested(true), Step::None);
  EXPECT_EQ(c.pageAgreed(), Step::None);
}

TEST(CloseConsent, EventsInTurnGiveTheirSteps) {
  // Each event in turn, the step it gives and whether the bound runs after it.
  struct Event {
    std::string name;
    std::function<Step(CloseConsent&)> run;
    Step step;
    bool bound;
  };
  const auto request = [](CloseConsent& c) { return c.requested(true); };
  const auto agree = [](CloseConsent& c) { return c.pageAgreed(); };
  const auto shown = [](CloseConsent& c) {
    c.questionShown();
    return Step::None;
  };
  const auto leave = [](CloseConsent& c) { return c.questionAnswered(true); };
  const auto stay = [](CloseConsent& c) { return c.questionAnswered(false); };
  const auto bound = [](CloseConsent& c) { return c.boundPassed(); };
  const struct {
    const char* name;
    std::vector<Event> events;
  } cases[] = {
      {"a page without a handler agrees at once",
       {{"request", request, Step::AskPage, true}, {"agree", agree, Step::Close, false}}},
      {"asking again while asked changes nothing",
       {{"request", request, Step::AskPage, true},
        {"request again", request, Step::None, true},
        {"agree", agree, Step::Close, false}}},
      {"staying gives the close up and a later close asks again",
       {{"request", request, Step::AskPage, true},
        {"shown", shown, Step::None, false},
        {"bound while the question is open", bound, Step::None, false},
        {"stay", stay, Step::None, false},
        {"a late agreement", agree, Step::None, false},
        {"request", request, Step::AskPage, true}}},
      {"leaving waits for the page's unload, within a fresh bound",
       {{"request", request, Step::AskPage, true},
        {"shown", shown, Step::None, false},
        {"leave", leave, Step::None, true},
        {"agree", agree, Step::Close, false}}},
      {"a page that never unloads after leave is closed by the bound",
       {{"request", request, Step::AskPage, true},
        {"shown", shown, Step::None, false},
        {"leave", leave, Step::None, true},
        {"bound", bound, Step::Close, false}}},
      {"a silent page is closed by the bound",
       {{"request", request, Step::AskPage, true}, {"bound", bound, Step::Close, false}}},
      {"outside a close the page's events mean nothing",
       {{"agree", agree, Step::None, false},
        {"bound", bound, Step::None, false},
        {"shown", shown, Step::None, false},
        {"leave", leave, Step::None, false},
        {"request", request, Step::AskPage, true}}},
      {"a navigation's open question holds a close's bound; staying gives the close up",
       {{"shown", shown, Step::None, false},
        {"request", request, Step::AskPage, false},
        {"bound", bound, Step::None, false},
        {"stay", stay, Step::None, false},
        {"bound", bound, Step::None, false}}},
  };
  for (const auto& c : cases) {
    CloseConsent consent;
    for (const Event& e : c.events) {
      EXPECT_EQ(e.run(consent), e.step) << c.name << ": " << e.name;
      EXPECT_EQ(consent.boundRunning(), e.bound) << c.name << ": " << e.name;
    }
  }
}

} // namespace
} // namespace brn::chrome
