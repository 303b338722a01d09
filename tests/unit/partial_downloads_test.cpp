// The record of a program's partial download files: the next program
// removes what a killed one left, never the files of one still running,
// and never anything the record does not name as a file of its own.
#include "platform/PartialDownloads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using brn::test::readFile;
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;
namespace platform = brn::platform;

namespace {

// Runs `work` in a child process that then waits to be killed; returns its id.
template <class Work>
pid_t childThat(Work work, int ready[2]) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  char c;
  (void)!::read(ready[0], &c, 1);
  return pid;
}

TEST(PartialDownloads, TheNextProgramRemovesWhatAKilledOneLeft) {
  TempDir dir;
  const std::string records = dir.file("data/partial-downloads");
  const std::string downloads = dir.file("Downloads");
  fs::create_directories(downloads);
  struct Case {
    const char* name;
    std::string file;
    bool made;         // the killed program made the file
    bool removedAfter; // what the next start does with it
  };
  const std::string outside = dir.file("person/keep.txt");
  writeFile(outside, "the person's file");
  fs::create_symlink(outside, downloads + "/link.bin.download");
  const std::vector<Case> cases = {
      {"partial file", downloads + "/endless.bin.download", true, true},
      {"engine's nameless file", downloads + "/.org.chromium.Chromium.Ab12Cd", true, true},
      {"recorded, never made", downloads + "/never.bin.download", false, true},
      // A name in the record that is a link now: neither it nor its target go.
      {"link", downloads + "/link.bin.download", false, false},
      // Recorded, but a folder by now.
      {"folder", downloads + "/dir.download", false, false},
      // Not recorded: a file of the same form stays.
      {"other file", downloads + "/other.bin.download", false, false},
  };
  fs::create_directories(downloads + "/dir.download");
  writeFile(downloads + "/other.bin.download", "someone else's");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t killed = childThat(
      [&] {
        static platform::PartialDownloadRecord record(records);
        for (const Case& c : cases) {
          if (c.made) writeFile(c.file, "partial");
          if (std::string(c.name) != "other file") record.add(c.file);
        }
        // Recorded and then forgotten (the download ended): kept.
        writeFile(downloads + "/done.bin", "done");
        record.add(downloads + "/done.bin");
        record.forget(downloads + "/done.bin");
      },
      ready);
  // While it runs nothing of it is touched.
  EXPECT_EQ(platform::removeAbandonedPartials(records), 0u);
  EXPECT_TRUE(fs::exists(downloads + "/endless.bin.download"));
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  EXPECT_EQ(platform::removeAbandonedPartials(records), 2u);
  for (const Case& c : cases)
    EXPECT_EQ(fs::symlink_status(c.file).type() == fs::file_type::not_found, c.removedAfter) << c.name;
  EXPECT_FALSE(fs::exists(downloads + "/endless.bin.download"));
  EXPECT_FALSE(fs::exists(downloads + "/.org.chromium.Chromium.Ab12Cd"));
  EXPECT_TRUE(fs::is_symlink(downloads + "/link.bin.download"));
  EXPECT_EQ(readFile(outside), "the person's file");
  EXPECT_TRUE(fs::is_directory(downloads + "/dir.download"));
  EXPECT_EQ(readFile(downloads + "/other.bin.download"), "someone else's");
  EXPECT_EQ(readFile(downloads + "/done.bin"), "done");
  // The record itself went too.
  EXPECT_TRUE(fs::is_empty(records));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(PartialDownloads, ARunningProgramRemovesItsOwnFilesAtTheEnd) {
  TempDir dir;
  const std::string records = dir.file("partial-downloads");
  const std::string partial = dir.file("Downloads/a.bin.download");
  writeFile(partial, "partial");
  {
    platform::PartialDownloadRecord record(records);
    ASSERT_TRUE(record.valid());
    record.add(partial);
    struct stat st {};
    ASSERT_EQ(::stat(records.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(record.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(record.removeAll(), 1u);
    EXPECT_FALSE(fs::exists(partial));
  }
  // An empty record is not left behind.
  EXPECT_TRUE(fs::is_empty(records));
}

TEST(PartialDownloads, RemoveOwnFileTouchesOnlyRegularFilesByAbsolutePath) {
  TempDir dir;
  writeFile(dir.file("f"), "x");
  fs::create_directories(dir.file("d"));
  fs::create_symlink(dir.file("f"), dir.file("l"));
  EXPECT_FALSE(platform::removeOwnFile("f"));  // relative
  EXPECT_FALSE(platform::removeOwnFile(""));
  EXPECT_FALSE(platform::removeOwnFile(dir.file("d")));
  EXPECT_FALSE(platform::removeOwnFile(dir.file("l")));
  EXPECT_TRUE(fs::exists(dir.file("f")));
  EXPECT_TRUE(platform::removeOwnFile(dir.file("f")));
  EXPECT_FALSE(fs::exists(dir.file("f")));
}

} // namespace
