// The file name part of a path, with '/' alone and with either slash.
#include "common/PathParts.h"

#include <gtest/gtest.h>

#include <string_view>

using brn::pathparts::fileNamePart;
using brn::pathparts::fileNamePartEitherSlash;

namespace {

struct PathCase {
  std::string_view path;
  std::string_view slashOnly;
  std::string_view eitherSlash;
};

TEST(PathParts, FileNamePart) {
  const PathCase cases[] = {
      {"", "", ""},
      {"b.txt", "b.txt", "b.txt"},
      {"/home/a/b.txt", "b.txt", "b.txt"},
      {"a/b/", "", ""},
      {"/", "", ""},
      {"a\\b.txt", "a\\b.txt", "b.txt"},
      {"a\\b\\", "a\\b\\", ""},
      {"C:\\a\\b.txt", "C:\\a\\b.txt", "b.txt"},
      {"C:/a/b.txt", "b.txt", "b.txt"},
      {"C:b.txt", "C:b.txt", "C:b.txt"},
      {"a/b\\c.txt", "b\\c.txt", "c.txt"},
      {"a\\b/c.txt", "c.txt", "c.txt"},
      {".hidden", ".hidden", ".hidden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileNamePart(c.path), c.slashOnly) << c.path;
    EXPECT_EQ(fileNamePartEitherSlash(c.path), c.eitherSlash) << c.path;
  }
}

} // namespace
