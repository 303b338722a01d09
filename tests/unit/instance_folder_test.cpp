// The single-instance meeting point: which folder may hold the socket, whose
// socket file may be used or removed, and which peer may talk. Another local
// user who gets there first must receive nothing.
#include "platform/InstanceFolder.h"
#include "TestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

using brn::test::TempDir;
namespace platform = brn::platform;
using platform::FolderVerdict;
using platform::PathStatus;
using platform::SocketVerdict;

namespace {

// Made-up user ids: the checks get owner and mode as plain values, so no such accounts need to
// exist and the tests don't depend on who runs them.
constexpr uint32_t kMe = 1000;
constexpr uint32_t kOther = 1001;

// The four flags are, in order: exists, directory, symbolic link, socket. The helpers below set
// the same fields by position, so a new or moved field in PathStatus must be followed here.
PathStatus dir(uint32_t owner, uint32_t mode) { return {true, true, false, false, owner, mode}; }
PathStatus file(uint32_t owner, uint32_t mode) { return {true, false, false, false, owner, mode}; }
// Mode 0777 is what lstat reports for links on Linux; it says nothing about who may change the
// target.
PathStatus symlink(uint32_t owner) { return {true, false, true, false, owner, 0777}; }
PathStatus socketFile(uint32_t owner) { return {true, false, false, true, owner, 0700}; }
PathStatus missing() { return {}; }

} // namespace

// The cases also fix the order of the checks. A link of another user is reported as Symlink, not
// ForeignOwner, so the link test comes before the owner; another user's 0777 folder is
// ForeignOwner, so the owner comes before the mode. Of the mode, the nine permission bits must be
// exactly 0700, neither more nor less; the sticky bit is ignored, so 01700 passes and 01777 does
// not.
TEST(InstanceFolder, OnlyARealPrivateFolderOfOursIsPrivate) {
  struct Case {
    const char* name;
    PathStatus status;
    FolderVerdict expected;
  } cases[] = {
      {"ours, 0700", dir(kMe, 0700), FolderVerdict::Private},
      {"ours, 0700 and sticky", dir(kMe, 01700), FolderVerdict::Private},
      {"missing", missing(), FolderVerdict::Missing},
      {"a link (to anything)", symlink(kMe), FolderVerdict::Symlink},
      {"a link of another user", symlink(kOther), FolderVerdict::Symlink},
      {"a plain file", file(kMe, 0700), FolderVerdict::NotADirectory},
      {"a socket", socketFile(kMe), FolderVerdict::NotADirectory},
      {"another user's, 0700", dir(kOther, 0700), FolderVerdict::ForeignOwner},
      {"another user's, open to all", dir(kOther, 0777), FolderVerdict::ForeignOwner},
      {"root's, 0700", dir(0, 0700), FolderVerdict::ForeignOwner},
      {"ours, writable by all", dir(kMe, 0777), FolderVerdict::WrongMode},
      {"ours, open to all (/tmp)", dir(kMe, 01777), FolderVerdict::WrongMode},
      {"ours, readable by all", dir(kMe, 0755), FolderVerdict::WrongMode},
      {"ours, writable by the group", dir(kMe, 0770), FolderVerdict::WrongMode},
      {"ours, others may enter", dir(kMe, 0701), FolderVerdict::WrongMode},
      {"ours, but we cannot write", dir(kMe, 0500), FolderVerdict::WrongMode},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::CheckInstanceFolder(c.status, kMe), c.expected) << c.name;
}

// The user id keeps the folders of different users apart. Final slashes are dropped before the
// name is added, so "/" becomes the empty string and the result still has a single slash.
TEST(InstanceFolder, PerUserFolderName) {
  EXPECT_EQ(platform::PerUserTempFolder("/tmp", 1000), "/tmp/brennimar-1000");
  EXPECT_EQ(platform::PerUserTempFolder("/tmp//", 0), "/tmp/brennimar-0");
  EXPECT_EQ(platform::PerUserTempFolder("/", 7), "/brennimar-7");
}

// The choice over a pretend file system: `entries` is what lstat finds,
// `madeByMkdir` what appears when the host makes its folder (nothing: mkdir
// fails).
TEST(InstanceFolder, ChoiceTakesAPrivateRuntimeFolderElseItsOwnFolderElseNone) {
  // Owned by root with the sticky bit, as /tmp usually is: others may create entries there but
  // can't rename or delete ours.
  const PathStatus sharedTmp = dir(0, 01777);
  const std::string mine = "/tmp/brennimar-1000";
  struct Case {
    const char* name;
    std::string runtimeDir;
    // The temporary folder is entered as "/tmp/." because it is looked up in that form: with the
    // final dot, lstat describes the folder itself even if /tmp is a link.
    std::map<std::string, PathStatus> entries;
    // What the second look will see after mkdir. It can belong to another user, which plays the
    // race where someone creates the folder between the first look and our mkdir.
    std::optional<PathStatus> madeByMkdir;
    std::string expected;
    // Part of the explanation expected. If it is empty and a folder is expected, the note must be
    // empty as well.
    std::string noteHas;
  } cases[] = {
      {"private runtime folder", "/run/user/1000", {{"/run/user/1000", dir(kMe, 0700)}}, dir(kMe, 0700),
       "/run/user/1000", ""},
      {"runtime folder written with a final slash", "/run/user/1000/", {{"/run/user/1000", dir(kMe, 0700)}},
       dir(kMe, 0700), "/run/user/1000", ""},
      {"no runtime folder: our own folder is made", "", {{"/tmp/.", sharedTmp}}, dir(kMe, 0700), mine, ""},
      {"a relative runtime folder is ignored", "run/user/1000",
       {{"run/user/1000", dir(kMe, 0700)}, {"/tmp/.", sharedTmp}}, dir(kMe, 0700), mine, ""},
      {"runtime folder writable by others", "/srv/shared",
       {{"/srv/shared", dir(kMe, 0777)}, {"/tmp/.", sharedTmp}}, dir(kMe, 0700), mine,
       "XDG_RUNTIME_DIR /srv/shared is not of mode 0700"},
      {"runtime folder of another user", "/run/user/1001",
       {{"/run/user/1001", dir(kOther, 0700)}, {"/tmp/.", sharedTmp}}, dir(kMe, 0700), mine, "owned by another user"},
      {"runtime folder is a link", "/tmp/run", {{"/tmp/run", symlink(kOther)}, {"/tmp/.", sharedTmp}},
       dir(kMe, 0700), mine, "a symbolic link"},
      {"runtime folder missing", "/run/user/1000", {{"/tmp/.", sharedTmp}}, dir(kMe, 0700), mine, "missing"},
      {"our folder is already there", "", {{"/tmp/.", sharedTmp}, {mine, dir(kMe, 0700)}}, std::nullopt, mine, ""},
      // Another user was first: nothing of theirs is ever used.
      {"another user made our folder", "", {{"/tmp/.", sharedTmp}, {mine, dir(kOther, 0777)}}, std::nullopt, "",
       "owned by another user"},
      {"another user put a link there", "", {{"/tmp/.", sharedTmp}, {mine, symlink(kOther)}}, std::nullopt, "",
       "a symbolic link"},
      {"another user put a file there", "", {{"/tmp/.", sharedTmp}, {mine, file(kOther, 0666)}}, std::nullopt, "",
       "not a folder"},
      {"another user made it between our look and mkdir", "", {{"/tmp/.", sharedTmp}}, dir(kOther, 0777), "",
       "owned by another user"},
      {"our folder opened up to others", "", {{"/tmp/.", sharedTmp}, {mine, dir(kMe, 0755)}}, std::nullopt, "",
       "not of mode 0700"},
      {"mkdir fails", "", {{"/tmp/.", sharedTmp}}, std::nullopt, "", "missing"},
      {"temporary folder open to all without the sticky bit", "", {{"/tmp/.", dir(0, 0777)}}, dir(kMe, 0700), "",
       "cannot keep a private folder"},
      {"temporary folder of another user", "", {{"/tmp/.", dir(kOther, 0700)}}, dir(kMe, 0700), "",
       "cannot keep a private folder"},
      {"temporary folder missing", "", {}, dir(kMe, 0700), "", "cannot keep a private folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy for each case, since the pretend mkdir adds entries to it.
    std::map<std::string, PathStatus> fs = c.entries;
    int made = 0;
    platform::FolderProbe probe{
        [&fs](const std::string& path) {
          auto it = fs.find(path);
          return it == fs.end() ? missing() : it->second;
        },
        [&](const std::string& path) {
          ++made;
          // An existing entry counts as success, whoever made it. The result of mkdir therefore
          // proves nothing about ownership, and the folder has to be looked at again before it is
          // used.
          if (fs.count(path)) return true; // EEXIST
          if (!c.madeByMkdir) return false;
          // Reports success even if the new entry is a foreign one, so only a check after mkdir
          // can lead to the expected refusal.
          fs[path] = *c.madeByMkdir;
          return true;
        }};
    const auto choice = platform::ChooseInstanceFolder(c.runtimeDir, "/tmp", kMe, probe);
    EXPECT_EQ(choice.folder, c.expected);
    // A choice made without trouble is silent. A folder that was passed over must be named in the
    // note even when the fallback worked, as with /srv/shared, where the result is our own folder
    // and the note gives the wrong mode.
    if (c.noteHas.empty() && !c.expected.empty())
      EXPECT_EQ(choice.note, "");
    else
      EXPECT_NE(choice.note.find(c.noteHas), std::string::npos) << choice.note;
    // The private runtime folder is used as it is; nothing is made beside it.
    if (c.expected == "/run/user/1000") {
      // Also holds for the path given with a final slash, since the expected folder is the same.
      EXPECT_EQ(made, 0);
    }
  }
}

TEST(InstanceFolder, ChoiceWithoutATemporaryFolderIsNone) {
  // A file system where nothing exists and nothing can be made. An empty and a relative temporary
  // folder both have to end in no folder, without an exception.
  const platform::FolderProbe never{[](const std::string&) { return missing(); },
                                    [](const std::string&) { return false; }};
  EXPECT_EQ(platform::ChooseInstanceFolder("", "", kMe, never).folder, "");
  EXPECT_EQ(platform::ChooseInstanceFolder("", "tmp", kMe, never).folder, "");
}

// The same rules on the real file system: the folder is made with mode 0700,
// and one found in another form is neither used nor repaired.
TEST(InstanceFolder, RealFolderIsMadePrivateAndAForeignFormIsLeftAlone) {
  TempDir tmp;
  // The effective user id, because new files belong to it; the folder's name and the owner check
  // must use the same one.
  const uint32_t me = geteuid();
  const std::string root = tmp.path().string();
  const std::string folder = platform::PerUserTempFolder(root, me);

  // With a umask of 0 mkdir gets exactly the bits it asks for, so the 0700 found below comes from
  // the code and not from the user's umask. The mask belongs to the whole process and is put back
  // right after the call, before any check can leave the test.
  const mode_t oldMask = ::umask(0);
  const auto made = platform::ChooseInstanceFolder("", root, me);
  ::umask(oldMask);
  EXPECT_EQ(made.folder, folder);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // 07777 includes the sticky and set-id bits, so none of them may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(platform::ChooseInstanceFolder("", root, me).folder, folder); // found again

  // Opened up: not used, and its mode stays as it is.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  // Tightening the mode instead would keep whatever others had put into the folder while it was
  // open.
  EXPECT_EQ(platform::ChooseInstanceFolder("", root, me).folder, "");
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  // A link to a private folder of ours is still a link someone could redirect.
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  const std::string target = tmp.file("elsewhere");
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
  EXPECT_EQ(platform::ChooseInstanceFolder("", root, me).folder, "");
  // The link is refused as the runtime folder, then the fallback meets the same link below root,
  // so nothing is left to choose.
  EXPECT_EQ(platform::ChooseInstanceFolder(folder, root, me).folder, ""); // as XDG_RUNTIME_DIR too
  // The target passes when named directly, which shows that the link was the only reason for the
  // refusals.
  EXPECT_EQ(platform::ChooseInstanceFolder(target, root, me).folder, target);
}

TEST(InstanceFolder, StatusOfDoesNotFollowLinks) {
  TempDir tmp;
  const std::string d = tmp.file("d"), f = tmp.file("f"), l = tmp.file("l"), s = tmp.file("s");
  ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  brn::test::writeFile(f, "x");
  ASSERT_EQ(::symlink(d.c_str(), l.c_str()), 0);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The strict comparison leaves room for the NUL copied below;
  // with a very long temporary path the test stops here instead of writing past the array.
  ASSERT_LT(s.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  // bind creates the socket file, and closing the descriptor doesn't remove it. That is why its
  // status can still be read afterwards, and why a host that ended early leaves a file that the
  // next one has to judge.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);

  const PathStatus ds = platform::StatusOf(d), fs = platform::StatusOf(f), ls = platform::StatusOf(l),
                   ss = platform::StatusOf(s), none = platform::StatusOf(tmp.file("none"));
  EXPECT_TRUE(ds.exists && ds.isDirectory && !ds.isSymlink);
  // The permission bits alone: the raw st_mode of a folder also carries its file type.
  EXPECT_EQ(ds.mode, 0700u);
  EXPECT_EQ(ds.ownerUid, geteuid());
  EXPECT_TRUE(fs.exists && !fs.isDirectory && !fs.isSocket);
  // The link points to a folder, so following it would report a directory here.
  EXPECT_TRUE(ls.exists && ls.isSymlink && !ls.isDirectory);
  EXPECT_TRUE(ss.exists && ss.isSocket);
  EXPECT_FALSE(none.exists);
}

// Ours is the one verdict that allows connecting or removing. Everything else that exists is
// TakenByOther, even our own file, link or folder, because deleting something that isn't a socket
// could destroy data, and a link could lead to a foreign one.
TEST(InstanceFolder, OnlyOurOwnSocketIsConnectedToOrRemoved) {
  struct Case {
    const char* name;
    PathStatus status;
    SocketVerdict expected;
  } cases[] = {
      {"nothing there", missing(), SocketVerdict::Free},
      {"our socket", socketFile(kMe), SocketVerdict::Ours},
      {"another user's socket", socketFile(kOther), SocketVerdict::TakenByOther},
      {"root's socket", socketFile(0), SocketVerdict::TakenByOther},
      {"a plain file of ours", file(kMe, 0600), SocketVerdict::TakenByOther},
      {"a link of ours", symlink(kMe), SocketVerdict::TakenByOther},
      {"a folder of ours", dir(kMe, 0700), SocketVerdict::TakenByOther},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CheckInstanceSocket(c.status, kMe), c.expected) << c.name;
}

TEST(InstanceFolder, OnlyAPeerOfTheSameUserMayTalk) {
  struct Case {
    // Empty when the system gave no credentials for the connection, which is refused like a
    // foreign user.
    std::optional<uint32_t> peer;
    uint32_t me;
    bool expected;
  } cases[] = {
      {kMe, kMe, true},     {0, 0, true},
      {kOther, kMe, false}, // another user's server or client
      {0, kMe, false},      // root's, too
      {kMe, 0, false},      // and a user's process talking to root's
      {std::nullopt, kMe, false}, // credentials not readable
  };
  // The ids must be equal, with no exception for root in either direction: 0 with 0 passes, 0 with
  // 1000 and 1000 with 0 do not.
  for (const Case& c : cases)
    EXPECT_EQ(platform::PeerMayTalk(c.peer, c.me), c.expected)
        << (c.peer ? std::to_string(*c.peer) : std::string("none")) << " -> " << c.me;
}
