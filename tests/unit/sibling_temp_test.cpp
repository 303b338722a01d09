// Temporary files beside a target: a save removes what a killed save of the
// same target left behind, and never the file another running writer is
// still filling.
#include "platform/AtomicFile.h"
#include "platform/PendingFile.h"
#include "platform/SiblingTemp.h"
#include "settings/ProjectData.h"
#include "TestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

using brn::test::readFile;
using brn::test::TempDir;
using brn::test::writeFile;
namespace fs = std::filesystem;
namespace platform = brn::platform;

namespace {

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// One way of saving a file whole: `begin` starts a save and leaves it
// unfinished (it runs in a child process that is then killed), `save`
// does a complete one.
struct Writer {
  const char* name;
  std::function<void(const std::string& target)> begin;
  std::function<void(const std::string& target, const std::string& bytes)> save;
};

std::vector<Writer> writers() {
  return {
      {"AtomicFileWriter",
       [](const std::string& t) {
         auto* w = new platform::AtomicFileWriter(t);
         w->write("half");
       },
       [](const std::string& t, const std::string& b) { platform::writeFileAtomically(t, b); }},
      {"PendingFile",
       [](const std::string& t) {
         auto* f = new platform::PendingFile(t);
         f->write("half");
       },
       [](const std::string& t, const std::string& b) {
         platform::PendingFile f(t);
         f.write(b);
         f.commit(true);
       }},
      {"project file",
       [](const std::string& t) {
         std::string temp;
         const int fd = platform::createTempBeside(t, temp, 0600);
         if (fd >= 0) (void)!::write(fd, "half", 4);
       },
       [](const std::string& t, const std::string& b) {
         brn::TProjectData data;
         data.FileManagement.ProjectName = b;
         ASSERT_TRUE(data.SaveToFile(t));
       }},
  };
}

// A child process that starts a save of `target` and stays in the middle
// of it until killed.
pid_t startUnfinishedSave(const Writer& w, const std::string& target) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    w.begin(target);
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c;
  const bool started = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  return started ? pid : -1;
}

void kill9(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

} // namespace

TEST(SiblingTemp, KilledSavesAreCleanedUpRunningOnesAreNot) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    const std::string target = dir.file("doc.txt");
    writeFile(target, "old");

    const pid_t running = startUnfinishedSave(w, target);
    ASSERT_GT(running, 0);
    const auto withRunning = namesIn(dir.path());
    ASSERT_EQ(withRunning.size(), 2u) << "the running save has its temporary file";
    std::string runningTemp;
    for (const auto& n : withRunning)
      if (n != "doc.txt") runningTemp = n;
    EXPECT_TRUE(platform::isTempNameFor(runningTemp, "doc.txt")) << runningTemp;
    EXPECT_EQ(readFile(target), "old");

    // A save while the other one runs leaves the other's file alone.
    w.save(target, "mine");
    EXPECT_EQ(namesIn(dir.path()), withRunning);

    // Killed, the other save leaves its file; the next save removes it.
    kill9(running);
    EXPECT_EQ(namesIn(dir.path()), withRunning);
    w.save(target, "again");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"doc.txt"});
  }
}

TEST(SiblingTemp, OnlyAbandonedFilesOfTheSameTargetAreRemoved) {
  TempDir dir;
  const std::string target = dir.file("doc.txt");
  writeFile(dir.file("elsewhere/keep.txt"), "keep");
  // name, whether it is an abandoned temporary file of doc.txt
  const std::vector<std::pair<std::string, bool>> files = {
      {".doc.txt.0123456789abcdef.tmp", true},
      {".doc.txt.ffffffffffffffff.tmp", true},
      {".doc.txt.0123456789ABCDEF.tmp", false},  // not the random digits' form
      {".doc.txt.0123456789abcde.tmp", false},   // one digit short
      {".doc.txt.0123456789abcdef0.tmp", false}, // one digit long
      {".doc.txt.0123456789abcdef.tmp.x", false},
      {".doc.txt.0123456789abcdeg.tmp", false},
      {"doc.txt.0123456789abcdef.tmp", false},   // not hidden
      {".doc.txt.tmp-1234", false},
      {".doc.txt", false},
      {".doc.txt.0123456789abcdef.part", false},
      {".doc.txt.bak.0123456789abcdef.tmp", false}, // a temporary file of doc.txt.bak
      {".other.txt.0123456789abcdef.tmp", false},
  };
  for (const auto& [name, abandoned] : files) {
    writeFile(dir.file(name), "x");
    EXPECT_EQ(platform::isTempNameFor(name, "doc.txt"), abandoned) << name;
  }
  // Left by a save of a write-only file, whose permissions it took.
  fs::permissions(dir.file(".doc.txt.ffffffffffffffff.tmp"), fs::perms::owner_write);
  // Look-alikes that are not regular files: a folder and a link to a file
  // elsewhere (neither the link nor its target may go).
  fs::create_directories(dir.file(".doc.txt.1111111111111111.tmp"));
  fs::create_symlink(dir.file("elsewhere/keep.txt"), dir.file(".doc.txt.2222222222222222.tmp"));

  platform::writeFileAtomically(target, "new");
  EXPECT_EQ(readFile(target), "new");
  for (const auto& [name, abandoned] : files) EXPECT_EQ(fs::exists(dir.file(name)), !abandoned) << name;
  EXPECT_TRUE(fs::is_directory(dir.file(".doc.txt.1111111111111111.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir.file(".doc.txt.2222222222222222.tmp")));
  EXPECT_EQ(readFile(dir.file("elsewhere/keep.txt")), "keep");
}

TEST(SiblingTemp, LongNamesStayWithinTheNameLimit) {
  TempDir dir;
  const std::string name(250, 'n');
  const std::string target = dir.file(name);
  writeFile(dir.file("." + name.substr(0, 200) + ".0123456789abcdef.tmp"), "x"); // left by a killed save
  platform::writeFileAtomically(target, "long");
  EXPECT_EQ(readFile(target), "long");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{name});
}
