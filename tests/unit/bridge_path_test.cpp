// Resolution of paths the page passes to file and folder commands.
#include "bridge/PagePath.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace brn::bridge {
namespace {

TEST(BridgePagePath, ResolvesAgainstTheAppFolder) {
  struct Case {
    std::string path, folder, expected;
  };
  const Case cases[] = {
      {"notes.txt", "/opt/app/", "/opt/app/notes.txt"},
      {"notes.txt", "/opt/app", "/opt/app/notes.txt"},
      {"data/notes.txt", "/opt/app/", "/opt/app/data/notes.txt"},
      {"./data/./notes.txt", "/opt/app/", "/opt/app/data/notes.txt"},
      {"../shared/x.txt", "/opt/app/", "/opt/shared/x.txt"},
      {"a//b///c", "/opt/app/", "/opt/app/a/b/c"},
      {"out/", "/opt/app/", "/opt/app/out/"},
      {"sub/..", "/opt/app/", "/opt/app"},
      {"/etc/hosts", "/opt/app/", "/etc/hosts"},
      {"/var/../etc/./hosts", "/opt/app/", "/etc/hosts"},
      {"/../../x", "/opt/app/", "/x"},
      {"/", "/opt/app/", "/"},
      // A relative path never climbs above the root.
      {"../../../../x", "/opt/app/", "/x"},
      // Blanks inside a name are kept; only a blank path is refused.
      {" spaced name.txt", "/opt/app/", "/opt/app/ spaced name.txt"},
      // On this system a backslash is part of a file name, not a separator.
      {"data\\notes.txt", "/opt/app/", "/opt/app/data\\notes.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePagePath(c.path, c.folder), c.expected) << "path: " << c.path;
}

TEST(BridgePagePath, RejectsEmptyBlankAndNul) {
  for (std::string bad : {std::string(""), std::string("   "), std::string("\t\r\n"), std::string("a\0b", 3)})
    EXPECT_THROW(ResolvePagePath(bad, "/opt/app/"), std::invalid_argument) << "path of size " << bad.size();
}

} // namespace
} // namespace brn::bridge
