// A page that would keep the person from using the program: dialogs in a
// row and the offer to stop them, permission requests after repeated
// refusals, and the desktop's failures to open what a page handed to it.
#include "browser/FailureNotices.h"
#include "browser/PageDialogRun.h"
#include "browser/PermissionEmbargo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brn::browser;
using namespace std::chrono_literals;

namespace {

const PageDialogRun::Clock::time_point t0{std::chrono::hours(1)};

} // namespace

TEST(PageDialogRun, TheStopIsOfferedFromTheSecondDialogInARow) {
  // Dialogs in turn: origin, asked at (ms after t0), shown for (ms), the
  // person's stop, and what the run says when it is asked.
  struct Dialog {
    const char* origin;
    int askedAt;
    int openFor;
    bool stop;
    bool show;
    bool offer;
  };
  const struct {
    const char* name;
    std::vector<Dialog> dialogs;
  } cases[] = {
      {"a single dialog offers nothing", {{"http://a", 0, 500, false, true, false}}},
      {"a loop: the second dialog offers, the stop holds",
       {{"http://a", 0, 300, false, true, false},
        {"http://a", 310, 300, true, true, true},
        {"http://a", 620, 0, false, false, false},
        {"http://a", 60000, 0, false, false, false}}},
      {"declining the offer keeps the dialogs and the offer",
       {{"http://a", 0, 100, false, true, false},
        {"http://a", 110, 100, false, true, true},
        {"http://a", 220, 100, false, true, true}}},
      {"a dialog long after the last one starts a new row",
       {{"http://a", 0, 100, false, true, false},
        {"http://a", 100 + 2001, 100, false, true, false},
        {"http://a", 2201 + 2000, 100, false, true, true}}},
      {"a dialog that stayed open long still follows the previous one",
       {{"http://a", 0, 100, false, true, false}, {"http://a", 150, 30000, false, true, true}}},
      {"another origin starts its own row and keeps its dialogs",
       {{"http://a", 0, 100, false, true, false},
        {"http://a", 110, 100, true, true, true},
        {"http://b", 220, 100, false, true, false},
        {"http://b", 330, 100, false, true, true},
        {"http://a", 440, 0, false, false, false}}},
      {"hostile origins: empty and opaque are origins like any",
       {{"", 0, 10, false, true, false},
        {"", 20, 10, true, true, true},
        {"null", 40, 10, false, true, false},
        {"", 60, 0, false, false, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageDialogRun run;
    int i = 0;
    for (const Dialog& d : c.dialogs) {
      SCOPED_TRACE(i++);
      const auto asked = t0 + std::chrono::milliseconds(d.askedAt);
      const PageDialogRun::Showing s = run.asked(d.origin, asked);
      EXPECT_EQ(s.show, d.show);
      EXPECT_EQ(s.offerStop, d.offer);
      if (s.show) run.closed(d.origin, asked + std::chrono::milliseconds(d.openFor), d.stop);
      EXPECT_EQ(run.stopped(d.origin), !s.show || d.stop);
    }
  }
}

TEST(PageDialogRun, AClockThatGoesBackStartsANewRow) {
  PageDialogRun run;
  run.closed("http://a", t0, false);
  EXPECT_FALSE(run.asked("http://a", t0 - 1ms).offerStop);
  EXPECT_TRUE(run.asked("http://a", t0).offerStop);
  EXPECT_TRUE(run.asked("http://a", t0 + kDialogRowGap).offerStop);
  EXPECT_FALSE(run.asked("http://a", t0 + kDialogRowGap + 1ms).offerStop);
}

TEST(PermissionEmbargo, TheThirdRefusalInARowStopsTheQuestions) {
  // Answers in turn (1 Allow, 0 refusal) of one origin and kind, then
  // whether it is embargoed.
  const struct {
    const char* name;
    std::vector<int> answers;
    bool embargoed;
  } cases[] = {
      {"never asked", {}, false},
      {"two refusals", {0, 0}, false},
      {"three refusals", {0, 0, 0}, true},
      {"more refusals", {0, 0, 0, 0, 0}, true},
      {"an Allow ends the row", {0, 0, 1, 0, 0}, false},
      {"a row after an Allow", {0, 0, 1, 0, 0, 0}, true},
      {"Allows only", {1, 1, 1, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PermissionEmbargo e;
    for (int a : c.answers) e.answered("http://site.example:8080", PermissionKind::Notifications, a == 1);
    EXPECT_EQ(e.embargoed("http://site.example:8080", PermissionKind::Notifications), c.embargoed);
    // The same origin as the engine may write it.
    EXPECT_EQ(e.embargoed("HTTP://Site.Example:8080/", PermissionKind::Notifications), c.embargoed);
    // Other kinds and origins are their own.
    EXPECT_FALSE(e.embargoed("http://site.example:8080", PermissionKind::Geolocation));
    EXPECT_FALSE(e.embargoed("http://site.example", PermissionKind::Notifications));
    EXPECT_FALSE(e.embargoed("http://site.example:8081", PermissionKind::Notifications));
  }
}

TEST(PermissionEmbargo, OriginsThatNameNoSiteAreNeverCounted) {
  PermissionEmbargo e;
  for (const char* origin : {"", "null", "data:text/html,x", "file:///tmp/x", "http://user@host", "not an origin"})
    for (int i = 0; i < 5; ++i) e.answered(origin, PermissionKind::Notifications, false);
  for (const char* origin : {"", "null", "data:text/html,x", "file:///tmp/x", "http://user@host", "not an origin"})
    EXPECT_FALSE(e.embargoed(origin, PermissionKind::Notifications)) << origin;
  EXPECT_FALSE(e.embargoed("http://host", PermissionKind::Notifications));
}

TEST(FailureNotices, OneAtATimeAndAFewPerPage) {
  // Steps: 's' asks to show (expected result after ':'), 'c' closes.
  const struct {
    const char* name;
    std::vector<std::string> steps; // "s1" show expected true, "s0" false, "c" close
  } cases[] = {
      {"one at a time", {"s1", "s0", "s0", "c", "s1"}},
      {"a few, then no more", {"s1", "c", "s1", "c", "s1", "c", "s0", "c", "s0"}},
      {"closing without a message changes nothing", {"c", "c", "s1", "s0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailureNotices n;
    int i = 0;
    for (const std::string& step : c.steps) {
      SCOPED_TRACE(i++);
      if (step == "c") n.closed("page-1");
      else EXPECT_EQ(n.show("page-1"), step == "s1");
    }
  }
  // Each page has its own count; the empty name is a page like any.
  FailureNotices n;
  for (int i = 0; i < kNoticesPerPage; ++i) {
    EXPECT_TRUE(n.show("page-1"));
    n.closed("page-1");
  }
  EXPECT_FALSE(n.show("page-1"));
  EXPECT_TRUE(n.show("page-2"));
  EXPECT_TRUE(n.show(""));
}
