// The page's Save As: the proposed name and the format a chosen name asks for.
#include "browser/PageSaving.h"

#include <gtest/gtest.h>

using brn::browser::ProposedPageFileName;
using brn::browser::SavedPageFormat;
using brn::browser::SavedPageFormatFor;

TEST(PageSaving, ProposedName) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/index.html", "index.mhtml"},
      {"/docs/guide.htm", "guide.mhtml"},
      {"/docs/guide/", "guide.mhtml"},
      {"/", "page.mhtml"},
      {"", "page.mhtml"},
      {"/archive.tar.gz", "archive.tar.mhtml"},
      {"/.hidden", "page.hidden.mhtml"},
      {"/a:b*c?.html", "a_b_c_.mhtml"},
      {"/a\\b.html", "a_b.mhtml"},
      {"/new\nline.html", "new_line.mhtml"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProposedPageFileName(c.path), c.expected) << c.path;
}

TEST(PageSaving, FormatByName) {
  struct Case {
    const char* name;
    SavedPageFormat expected;
  } cases[] = {
      {"/home/u/page.mhtml", SavedPageFormat::SingleFile}, {"/home/u/page.MHT", SavedPageFormat::SingleFile},
      {"/home/u/page", SavedPageFormat::SingleFile},       {"/home/u/page.html", SavedPageFormat::Complete},
      {"/home/u/PAGE.HTM", SavedPageFormat::Complete},     {"/home/u/html", SavedPageFormat::SingleFile},
      {"/home/u/page.html.mhtml", SavedPageFormat::SingleFile},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedPageFormatFor(c.name), c.expected) << c.name;
}
