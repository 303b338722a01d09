// The notes the request interceptor leaves for the scheme handler: each
// answers one request, for a short while, in the order they were made.
#include "content/RequestPurposes.h"

#include <gtest/gtest.h>

using brn::RequestPurpose;
using brn::RequestPurposes;

TEST(RequestPurposes, EachNoteAnswersOneRequest) {
  RequestPurposes notes(2000);
  notes.note("app://content/a.json", RequestPurpose::DataRequest, 0);
  EXPECT_EQ(notes.take("app://content/b.json", 10), std::nullopt) << "another address";
  EXPECT_EQ(notes.take("app://content/a.json", 10), RequestPurpose::DataRequest);
  EXPECT_EQ(notes.take("app://content/a.json", 20), std::nullopt) << "used up";
  EXPECT_EQ(notes.size(), 0u);
}

TEST(RequestPurposes, SameAddressForDifferentPurposesInOrder) {
  RequestPurposes notes(2000);
  notes.note("app://content/w.js", RequestPurpose::WorkerScript, 0);
  notes.note("app://content/w.js", RequestPurpose::Other, 5);
  notes.note("app://content/w.js", RequestPurpose::DataRequest, 6);
  EXPECT_EQ(notes.take("app://content/w.js", 10), RequestPurpose::WorkerScript);
  EXPECT_EQ(notes.take("app://content/w.js", 10), RequestPurpose::Other);
  EXPECT_EQ(notes.take("app://content/w.js", 10), RequestPurpose::DataRequest);
  EXPECT_EQ(notes.take("app://content/w.js", 10), std::nullopt);
}

TEST(RequestPurposes, NotesExpire) {
  RequestPurposes notes(2000);
  notes.note("app://content/a.json", RequestPurpose::DataRequest, 0);
  notes.note("app://content/b.json", RequestPurpose::WorkerScript, 1500);
  // A note never taken (its request was blocked) does not answer a later one.
  EXPECT_EQ(notes.take("app://content/a.json", 2000), std::nullopt);
  EXPECT_EQ(notes.take("app://content/b.json", 3499), RequestPurpose::WorkerScript);
  notes.note("app://content/c.json", RequestPurpose::DataRequest, 4000);
  notes.note("app://content/d.json", RequestPurpose::DataRequest, 9000);
  EXPECT_EQ(notes.size(), 1u) << "stale notes are dropped as new ones come";
}
