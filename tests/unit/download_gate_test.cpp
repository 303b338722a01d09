// Downloads of pages that are not the application's own: who asked for an
// address, and what the gate makes of a page's downloads.
#include "browser/DownloadGate.h"
#include "browser/RequestInitiators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brn::browser::blobOrigin;
using brn::browser::DownloadGate;
using brn::browser::DownloadStep;
using brn::browser::kClickLifetimeMs;
using brn::browser::kMaxDialogsInARow;
using brn::browser::RequestInitiators;

namespace {

using Origins = std::vector<std::string>;

TEST(RequestInitiators, RemembersWhoAskedWithinTheLifetime) {
  RequestInitiators record(1000, 8);
  record.note("http://site/a.bin", "http://site", 0);
  record.note("http://site/b.bin", "app://content", 10);
  record.note("http://site/a.bin", "app://content", 20); // the same address asked again by another origin
  record.note("http://site/a.bin", "http://site", 30);   // and again by the first: renewed, not doubled
  EXPECT_EQ(record.initiatorsOf("http://site/a.bin", 40), (Origins{"app://content", "http://site"}));
  EXPECT_EQ(record.initiatorsOf("http://site/b.bin", 40), (Origins{"app://content"}));
  EXPECT_EQ(record.initiatorsOf("http://site/c.bin", 40), Origins{});
  // Lifetimes run out one by one.
  EXPECT_EQ(record.initiatorsOf("http://site/b.bin", 1010), Origins{});
  EXPECT_EQ(record.initiatorsOf("http://site/a.bin", 1025), (Origins{"http://site"}));
  EXPECT_EQ(record.initiatorsOf("http://site/a.bin", 1030), Origins{});
}

TEST(RequestInitiators, IsBoundedAgainstAFloodOfRequests) {
  RequestInitiators record(60000, 16);
  record.note("http://site/first", "app://content", 0);
  for (int i = 0; i < 100000; ++i) record.note("http://evil/" + std::to_string(i), "http://evil", i % 1000);
  EXPECT_LE(record.size(), 16u);
  // The oldest went first: unknown now, which counts as foreign.
  EXPECT_EQ(record.initiatorsOf("http://site/first", 1000), Origins{});
  EXPECT_EQ(record.initiatorsOf("http://evil/99999", 1000), (Origins{"http://evil"}));
}

TEST(RequestInitiators, BlobAddressesNameTheirOrigin) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"blob:app://content/5b1f-44", "app://content"},
      {"BLOB:HTTP://Site.Example:8080/uuid", "http://site.example:8080"},
      {"blob:http://127.0.0.1:9/x?y#z", "http://127.0.0.1:9"},
      {"blob:http://site", "http://site"},
      // Opaque or unreadable: no origin (foreign).
      {"blob:null/5b1f-44", ""},
      {"blob:", ""},
      {"blob://x/y", ""},
      {"blob:http://user@app://content/x", ""},
      {"blob:ht tp://site/x", ""},
      {"blob:http:///x", ""},
      {"http://site/blob:app://content/x", ""},
      {"data:text/plain,blob:app://content/x", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(blobOrigin(c.url), c.origin) << c.url;
}

TEST(DownloadGate, OneDownloadWithoutAClickThenOneQuestionPerOrigin) {
  struct Case {
    const char* name;
    bool allow;
    std::vector<DownloadStep> after; // the steps of the downloads after the answer
  };
  const Case cases[] = {
      {"blocked", false, {DownloadStep::Refuse, DownloadStep::Refuse, DownloadStep::Refuse}},
      // Allowed: each asks where, until too many dialogs came in a row.
      {"allowed", true, {DownloadStep::AskWhere, DownloadStep::Refuse, DownloadStep::Refuse}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadGate gate;
    std::int64_t now = 1000;
    EXPECT_EQ(gate.consider("http://evil", false, now), DownloadStep::AskWhere);
    EXPECT_EQ(gate.consider("http://evil", false, now += 150), DownloadStep::AskMultiple);
    EXPECT_EQ(gate.multipleAnswered("http://evil", c.allow), c.allow ? DownloadStep::AskWhere : DownloadStep::Refuse);
    for (DownloadStep step : c.after) EXPECT_EQ(gate.consider("http://evil", false, now += 150), step);
    EXPECT_EQ(gate.blocked("http://evil"), true);
    // Other origins have their own standing.
    EXPECT_EQ(gate.consider("http://other", false, now), DownloadStep::AskWhere);
    EXPECT_EQ(gate.blocked("http://other"), false);
    // A click no longer helps a blocked origin.
    gate.userInput(now);
    EXPECT_EQ(gate.consider("http://evil", false, now + 1), DownloadStep::Refuse);
  }
}

TEST(DownloadGate, AClickLetsOneDownloadThroughForAWhile) {
  DownloadGate gate;
  std::int64_t now = 1000;
  EXPECT_EQ(gate.consider("http://site", false, now), DownloadStep::AskWhere);
  for (int i = 0; i < 10; ++i) {
    // A click before each: no question about multiple files, and no row
    // of dialogs either.
    gate.userInput(now += 1000);
    EXPECT_EQ(gate.consider("http://site", false, now += 100), DownloadStep::AskWhere) << i;
  }
  // One click, two downloads: the second is asked about.
  gate.userInput(now += 1000);
  EXPECT_EQ(gate.consider("http://site", false, now + 1), DownloadStep::AskWhere);
  EXPECT_EQ(gate.consider("http://site", false, now + 2), DownloadStep::AskMultiple);
  // A click that is too old counts for nothing.
  DownloadGate late;
  late.consider("http://site", false, 0);
  late.userInput(100);
  EXPECT_EQ(late.consider("http://site", false, 100 + kClickLifetimeMs + 1), DownloadStep::AskMultiple);
  // Nor does one before any click at all (the clock starting at 0).
  DownloadGate never;
  never.consider("http://site", false, 0);
  EXPECT_EQ(never.consider("http://site", false, 1), DownloadStep::AskMultiple);
}

TEST(DownloadGate, NoDialogOverAnotherAndNoEndlessRow) {
  DownloadGate gate;
  std::int64_t now = 0;
  // While a dialog is open every download is refused, a clicked one too,
  // and each counts: the next is asked about.
  EXPECT_EQ(gate.consider("http://evil", true, now), DownloadStep::Refuse);
  gate.userInput(now += 10);
  EXPECT_EQ(gate.consider("http://evil", true, now += 10), DownloadStep::Refuse);
  EXPECT_EQ(gate.consider("http://evil", false, now += 10), DownloadStep::AskMultiple);
  EXPECT_EQ(gate.multipleAnswered("http://evil", true), DownloadStep::AskWhere);
  for (int i = 1; i < kMaxDialogsInARow; ++i)
    EXPECT_EQ(gate.consider("http://evil", false, now += 10), DownloadStep::AskWhere) << i;
  EXPECT_FALSE(gate.blocked("http://evil"));
  EXPECT_EQ(gate.consider("http://evil", false, now += 10), DownloadStep::Refuse);
  EXPECT_TRUE(gate.blocked("http://evil"));
  // Stopped for the run, clicks or not.
  gate.userInput(now += 10);
  EXPECT_EQ(gate.consider("http://evil", false, now += 10), DownloadStep::Refuse);
}

} // namespace
