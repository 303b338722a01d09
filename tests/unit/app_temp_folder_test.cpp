// The application's temporary folder: only a private folder of ours is ever
// used, whatever another local user prepared in the shared temporary folder,
// and removing it on close never reaches through a link.
#include "platform/AppTempFolder.h"
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

using brn::test::TempDir;
namespace platform = brn::platform;
using platform::PathStatus;

namespace {

constexpr uint32_t kMe = 1000;
constexpr uint32_t kOther = 65534;

PathStatus dir(uint32_t owner, uint32_t mode) { return {true, true, false, false, owner, mode}; }
PathStatus file(uint32_t owner) { return {true, false, false, false, owner, 0600}; }
PathStatus link(uint32_t owner) { return {true, false, true, false, owner, 0777}; }

// A file system of lstat() answers: mkdir() adds a private folder of ours
// where nothing is, mkdtemp() one named after the pattern.
struct FakeFiles {
  std::map<std::string, PathStatus> entries;
  bool freshFails = false;

  platform::AppTempFolderProbe probe() {
    return {{[this](const std::string& p) {
               const auto it = entries.find(p);
               return it == entries.end() ? PathStatus{} : it->second;
             },
             [this](const std::string& p) {
               if (!entries.count(p)) entries[p] = dir(kMe, 0700);
               return true;
             }},
            [this](const std::string& pattern) {
              if (freshFails) return std::string();
              std::string made = pattern.substr(0, pattern.size() - 6) + "Q1w2E3";
              entries[made] = dir(kMe, 0700);
              return made;
            }};
  }
};

std::string statusText(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_uid) + " " + std::to_string(st.st_mode & 07777) + (S_ISDIR(st.st_mode) ? " dir" : "");
}

} // namespace

TEST(AppTempFolder, OnlyAPrivateFolderOfOursIsChosen) {
  const std::string fresh = "/tmp/brennimar-1000-Q1w2E3";
  struct Case {
    const char* name;
    std::string runtime;
    std::string temp;
    std::string appId;
    std::map<std::string, PathStatus> prepared;
    std::string expected;
    bool freshFails = false;
  } cases[] = {
      {"the runtime folder holds it", "/run/user/1000", "/tmp", "{APP}",
       {{"/run/user/1000", dir(kMe, 0700)}, {"/tmp/.", dir(0, 01777)}}, "/run/user/1000/{APP}"},
      {"left there by an earlier run: used again", "/run/user/1000", "/tmp", "{APP}",
       {{"/run/user/1000", dir(kMe, 0700)}, {"/run/user/1000/{APP}", dir(kMe, 0700)}}, "/run/user/1000/{APP}"},
      {"no runtime folder: our folder in /tmp", "", "/tmp", "{APP}", {{"/tmp/.", dir(0, 01777)}},
       "/tmp/brennimar-1000/{APP}"},
      {"a runtime folder open to others is passed over", "/run/user/1000", "/tmp", "{APP}",
       {{"/run/user/1000", dir(kMe, 0755)}, {"/tmp/.", dir(0, 01777)}}, "/tmp/brennimar-1000/{APP}"},
      // What another user can prepare in /tmp before we start.
      {"our folder's name made by another user", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", dir(kOther, 0777)}}, fresh},
      {"our folder's name is another user's link", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", link(kOther)}}, fresh},
      {"our folder's name is a file", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", file(kOther)}}, fresh},
      {"our folder, opened up", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", dir(kMe, 0755)}}, fresh},
      {"the application's name inside is a link", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", dir(kMe, 0700)},
        {"/tmp/brennimar-1000/{APP}", link(kMe)}},
       fresh},
      {"the application's folder inside is open to others", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", dir(kMe, 0700)},
        {"/tmp/brennimar-1000/{APP}", dir(kMe, 0777)}},
       fresh},
      {"an identity that climbs out", "", "/tmp", "../../home/u", {{"/tmp/.", dir(0, 01777)}}, fresh},
      {"an identity with a slash", "", "/tmp", "a/b", {{"/tmp/.", dir(0, 01777)}}, fresh},
      {"an empty identity", "", "/tmp", "", {{"/tmp/.", dir(0, 01777)}}, fresh},
      {"a temporary folder anyone may rename in: fresh there", "", "/tmp", "{APP}", {{"/tmp/.", dir(0, 0777)}},
       fresh},
      {"no fresh folder either", "", "/tmp", "{APP}",
       {{"/tmp/.", dir(0, 01777)}, {"/tmp/brennimar-1000", link(kOther)}}, "", true},
      {"a relative temporary folder", "", "tmp", "{APP}", {}, ""},
  };
  for (const Case& c : cases) {
    FakeFiles files{c.prepared, c.freshFails};
    const auto choice = platform::ChooseAppTempFolder(c.runtime, c.temp, kMe, c.appId, files.probe());
    EXPECT_EQ(choice.folder, c.expected) << c.name;
    if (c.expected != "/run/user/1000/{APP}" && c.expected.rfind("/tmp/brennimar-1000/", 0) != 0)
      EXPECT_FALSE(choice.note.empty()) << c.name;
    // Nothing another user made was taken over or changed.
    for (const auto& [path, status] : c.prepared)
      if (status.ownerUid == kOther) EXPECT_EQ(files.entries[path].ownerUid, kOther) << c.name;
  }
}

TEST(AppTempFolder, PlainFolderNames) {
  for (const char* plain : {"{170E2C8D-EA42-4A0F-A394-17861E7F70CD}", "app", "a.b", "..."})
    EXPECT_TRUE(platform::IsPlainFolderName(plain)) << plain;
  for (const char* unsafe : {"", ".", "..", "a/b", "/", "../x", "a\\b", " id", "id "})
    EXPECT_FALSE(platform::IsPlainFolderName(unsafe)) << unsafe;
  EXPECT_FALSE(platform::IsPlainFolderName(std::string("a\0b", 3)));
}

// Removing on the real file system: what links inside point at survives,
// and a link or a stranger's folder at the top is not touched at all.
TEST(AppTempFolder, RemovalNeverFollowsALink) {
  TempDir tmp;
  const uint32_t me = geteuid();
  const std::string victim = tmp.file("victim");
  brn::test::writeFile(victim + "/keep.txt", "precious");
  brn::test::writeFile(victim + "/inner/deep.txt", "precious too");
  brn::test::writeFile(tmp.file("victim-file"), "alone");

  const std::string folder = tmp.file("app");
  brn::test::writeFile(folder + "/a.txt", "x");
  brn::test::writeFile(folder + "/sub/b.txt", "y");
  ASSERT_EQ(::mkdir((folder + "/sub/empty").c_str(), 0700), 0);
  brn::test::writeFile(folder + "/closed/c.txt", "z");
  ASSERT_EQ(::chmod((folder + "/closed").c_str(), 0), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (folder + "/to-victim").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (folder + "/sub/to-victim").c_str()), 0);
  ASSERT_EQ(::symlink(tmp.file("victim-file").c_str(), (folder + "/to-file").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", (folder + "/dangling").c_str()), 0);

  EXPECT_TRUE(platform::RemoveFolderWithoutFollowingLinks(folder + "/", me));
  EXPECT_EQ(statusText(folder), "missing");
  EXPECT_EQ(brn::test::readFile(victim + "/keep.txt"), "precious");
  EXPECT_EQ(brn::test::readFile(victim + "/inner/deep.txt"), "precious too");
  EXPECT_EQ(brn::test::readFile(tmp.file("victim-file")), "alone");

  // A link at the top: neither it nor its target goes.
  const std::string top = tmp.file("top-link");
  ASSERT_EQ(::symlink(victim.c_str(), top.c_str()), 0);
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks(top, me));
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks(top + "/", me));
  EXPECT_NE(statusText(top), "missing");
  EXPECT_EQ(brn::test::readFile(victim + "/keep.txt"), "precious");

  // Not a folder, nothing there, nothing named.
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks(tmp.file("victim-file"), me));
  EXPECT_EQ(brn::test::readFile(tmp.file("victim-file")), "alone");
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks(tmp.file("absent"), me));
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks("", me));
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks("/", me));

  // A folder that is not ours (as another user's id would see ours).
  EXPECT_FALSE(platform::RemoveFolderWithoutFollowingLinks(victim, me + 1));
  EXPECT_EQ(brn::test::readFile(victim + "/keep.txt"), "precious");
}

// With the real calls, as root can stage it: another user's folder or link
// at our folder's name in a shared temporary folder is neither used nor
// changed, and what the link points at survives.
TEST(AppTempFolder, RealSharedTemporaryFolderPreparedByAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  TempDir tmp;
  const std::string shared = tmp.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victim = tmp.file("victim");
  brn::test::writeFile(victim + "/keep.txt", "precious");
  const std::string ours = platform::PerUserTempFolder(shared, 0);

  struct Case {
    const char* name;
    bool asLink;
  } cases[] = {{"a folder of another user", false}, {"a link of another user", true}};
  for (const Case& c : cases) {
    if (c.asLink) ASSERT_EQ(::symlink(victim.c_str(), ours.c_str()), 0) << c.name;
    else ASSERT_EQ(::mkdir(ours.c_str(), 0777), 0) << c.name;
    ASSERT_EQ(::lchown(ours.c_str(), kOther, kOther), 0) << c.name;
    const std::string before = statusText(ours);

    const auto choice = platform::ChooseAppTempFolder("", shared, 0, "{APP}");
    ASSERT_FALSE(choice.folder.empty()) << c.name << ": " << choice.note;
    EXPECT_EQ(choice.folder.rfind(shared + "/brennimar-0-", 0), 0u) << c.name << ": " << choice.folder;
    EXPECT_EQ(statusText(choice.folder), "0 448 dir") << c.name; // 0700
    EXPECT_EQ(statusText(ours), before) << c.name;
    EXPECT_FALSE(std::filesystem::exists(victim + "/{APP}")) << c.name;

    EXPECT_TRUE(platform::RemoveFolderWithoutFollowingLinks(choice.folder, 0)) << c.name;
    EXPECT_EQ(statusText(ours), before) << c.name;
    EXPECT_EQ(brn::test::readFile(victim + "/keep.txt"), "precious") << c.name;
    if (c.asLink) ::unlink(ours.c_str());
    else ::rmdir(ours.c_str());
  }

  // Nothing prepared: our folder is made 0700 and holds the application's.
  const auto made = platform::ChooseAppTempFolder("", shared, 0, "{APP}");
  EXPECT_EQ(made.folder, ours + "/{APP}");
  EXPECT_EQ(statusText(ours), "0 448 dir");
  EXPECT_EQ(statusText(made.folder), "0 448 dir");
}
