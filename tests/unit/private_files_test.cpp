// Files only the user may read: the registry hive (with SQLite's -wal and
// -shm files beside it) and the variables file are made 0600 whatever the
// umask, looser ones left by an older version are tightened, and an atomic
// save keeps the mode of the file it replaces.
#include "platform/AtomicFile.h"
#include "platform/RegistryStore.h"
#include "platform/VariablesFile.h"
#include "platform/VariablesStore.h"
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using brn::test::TempDir;
namespace platform = brn::platform;
using platform::FileAccess;

namespace {

// -1 for a missing file.
int modeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

class Umask {
public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

private:
  mode_t old_;
};

} // namespace

TEST(PrivateFiles, AtomicSaveModes) {
  struct Case {
    const char* name;
    FileAccess access;
    int existing; // -1: no file yet
    mode_t umask;
    int expected;
  } cases[] = {
      {"new, as created", FileAccess::AsCreated, -1, 022, 0644},
      {"new, as created, no umask", FileAccess::AsCreated, -1, 0, 0666},
      {"replaced 0600 keeps 0600", FileAccess::AsCreated, 0600, 022, 0600},
      {"replaced 0600 keeps 0600, no umask", FileAccess::AsCreated, 0600, 0, 0600},
      {"replaced 0640 keeps 0640", FileAccess::AsCreated, 0640, 077, 0640},
      {"replaced 0755 keeps 0755", FileAccess::AsCreated, 0755, 022, 0755},
      {"new, owner only", FileAccess::OwnerOnly, -1, 022, 0600},
      {"new, owner only, no umask", FileAccess::OwnerOnly, -1, 0, 0600},
      {"new, owner only, strict umask", FileAccess::OwnerOnly, -1, 0177, 0600},
      {"replaced 0644, owner only: tightened", FileAccess::OwnerOnly, 0644, 022, 0600},
      {"replaced 0666, owner only, no umask: tightened", FileAccess::OwnerOnly, 0666, 0, 0600},
      {"replaced 0755, owner only: tightened", FileAccess::OwnerOnly, 0755, 022, 0700},
      {"replaced 0400, owner only: kept", FileAccess::OwnerOnly, 0400, 022, 0400},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string path = tmp.file("f.txt");
    if (c.existing >= 0) {
      brn::test::writeFile(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), mode_t(c.existing)), 0) << c.name;
    }
    {
      const Umask mask(c.umask);
      platform::writeFileAtomically(path, "new", c.access);
    }
    EXPECT_EQ(modeOf(path), c.expected) << c.name;
    EXPECT_EQ(brn::test::readFile(path), "new") << c.name;
  }
}

// The temporary file beside the target never has more readers than the
// final file (it holds the new bytes before the rename).
TEST(PrivateFiles, TemporaryFileHasTheFinalModeFromTheStart) {
  TempDir tmp;
  const std::string path = tmp.file("secret.txt");
  const Umask mask(0);
  platform::AtomicFileWriter writer(path, FileAccess::OwnerOnly);
  writer.write("secret");
  int temps = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
    ++temps;
    EXPECT_EQ(modeOf(e.path().string()), 0600) << e.path();
  }
  EXPECT_EQ(temps, 1);
  writer.commit();
  EXPECT_EQ(modeOf(path), 0600);
}

TEST(PrivateFiles, VariablesFileIsTheUsersOnly) {
  TempDir tmp;
  platform::VariablesStore store;
  store.set("token", "s3cret");
  const Umask mask(0);
  const std::string path = tmp.file("sub/vars.txt");
  platform::saveVariablesFile(store, path);
  EXPECT_EQ(modeOf(path), 0600);

  // One left open to all is tightened on the next save; through a link the
  // file it points at is.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const std::string link = tmp.file("link.txt");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  platform::saveVariablesFile(store, link);
  EXPECT_EQ(modeOf(path), 0600);
  EXPECT_NE(brn::test::readFile(path).find("token=s3cret"), std::string::npos);
}

TEST(PrivateFiles, RegistryHiveAndItsSideFilesAreTheUsersOnly) {
  struct Case {
    const char* name;
    int existing; // the database file's mode before the first use; -1: none
  } cases[] = {{"made now", -1}, {"left 0644 by an older version", 0644}, {"left 0666", 0666}};
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string folder = tmp.file("cfg/Quillacre");
    const std::string path = folder + "/registry.sqlite3";
    if (c.existing >= 0) {
      platform::RegistryStore(path).writeString("Software\\Old", "v", "1");
      for (const char* suffix : {"", "-wal", "-shm"})
        if (modeOf(path + suffix) >= 0) ASSERT_EQ(::chmod((path + suffix).c_str(), mode_t(c.existing)), 0);
    }
    const Umask mask(0);
    platform::RegistryStore hive(path);
    hive.writeInteger("Software\\Quillacre\\App\\Permissions", "Notifications", 1);
    EXPECT_EQ(modeOf(path), 0600) << c.name;
    // WAL mode: both side files exist while the store is open.
    EXPECT_EQ(modeOf(path + "-wal"), 0600) << c.name;
    EXPECT_EQ(modeOf(path + "-shm"), 0600) << c.name;
    if (c.existing < 0) EXPECT_EQ(modeOf(folder), 0700) << c.name;
    const auto kept = hive.readValue("Software\\Quillacre\\App\\Permissions", "Notifications");
    ASSERT_TRUE(kept) << c.name;
    EXPECT_EQ(kept->integer, 1) << c.name;
  }
}

TEST(PrivateFiles, InMemoryHiveMakesNoFile) {
  TempDir tmp;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  {
    platform::RegistryStore hive(":memory:");
    hive.writeString("K", "v", "x");
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}
