// The shell handlers through the dispatcher: "web.shell.command" replies
// (in place, and from background jobs that answer later), how
// "web.shell.execute" decides between program, handler and failure, and
// "web.shell.showInExplorer".
#include "bridge/BackgroundJobs.h"
#include "svc2_posted_tasks.h"
#include "bridge/commands/ShellCommands.h"
#include "platform/ShellArguments.h"
#include "platform/ShellOpen.h"
#include "platform/ShellResultCodes.h"
#include "svc2_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace brn::bridge {
namespace {

using namespace std::chrono_literals;
using platform::ShellOpenPlan;
using test::TempDir;

struct FakeShell : platform::DesktopShell {
  std::vector<std::string> calls;
  int result = platform::kShellOk;
  int openWithHandler(const std::string& target) override {
    calls.push_back("handler " + target);
    return result;
  }
  int startProgram(const std::string& program, const std::vector<std::string>& args) override {
    std::string c = "program " + program;
    for (const auto& a : args) c += " [" + a + "]";
    calls.push_back(c);
    return result;
  }
  int showInFileManager(const std::string& path, bool isFolder) override {
    calls.push_back((isFolder ? "folder " : "select ") + path);
    return result;
  }
};

class ShellCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::CommandRunnerOptions o;
    o.timeLimit = 500ms;
    registerShellCommands(page.dispatcher, page.env, shell, o);
  }
  test::PageSide page;
  FakeShell shell;
};

TEST_F(ShellCommandsTest, CommandRepliesItsOutputEscaped) {
  EXPECT_EQ(page.one({{"type", "web.shell.command"}, {"callbackId", "cb"}, {"command", "printf 'a\\\\b \"q\"\\r\\n'"}}),
            R"(window.cb("a\\b \"q\"\r\n", null);)");
  // Without callbackId the fixed name answers.
  EXPECT_EQ(page.one({{"type", "web.shell.command"}, {"command", "exit 3"}}),
            R"(window.webShellCommandCallback("Command executed successfully but produced no output. Exit code: 3", null);)");
}

TEST_F(ShellCommandsTest, CommandFailures) {
  EXPECT_EQ(page.one({{"type", "web.shell.command"}, {"callbackId", "cb"}}),
            R"(window.cb(null, "Missing command parameter");)");
  EXPECT_EQ(page.one({{"type", "web.shell.command"}, {"callbackId", "cb"}, {"command", "true"}, {"workingDir", "/nope"}}),
            R"(window.cb(null, "Failed to execute command: No such file or directory");)");
  EXPECT_EQ(page.one({{"type", "web.shell.command"}, {"callbackId", "cb"}, {"command", "sleep 20"}}),
            R"(window.cb("\r\n[Command timed out after 0 seconds]", null);)");
}

TEST_F(ShellCommandsTest, ShowWindowOnlyForTheTextTrue) {
  // "yes" is not true: the command runs hidden and its output comes back.
  for (const char* value : {"yes", "TRUE", "1"})
    EXPECT_EQ(page.one({{"type", "web.shell.command"}, {"callbackId", "cb"}, {"command", "echo hidden"}, {"showWindow", value}}),
              R"(window.cb("hidden\n", null);)")
        << value;
}

using test::PostedTasks;

class BackgroundShellCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    jobs.emplace(posted.post());
    page.env.jobs = &*jobs;
    platform::CommandRunnerOptions o;
    o.timeLimit = 5s;
    registerShellCommands(page.dispatcher, page.env, shell, o);
  }
  // Posted before jobs, so the jobs (and their workers) go first.
  PostedTasks posted;
  test::PageSide page;
  FakeShell shell;
  std::optional<BackgroundJobs> jobs;
};

TEST_F(BackgroundShellCommandsTest, HiddenCommandRepliesLaterWithoutHoldingTheDispatcher) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(page.send({{"type", "web.shell.command"}, {"callbackId", "slow"}, {"command", "sleep 1; echo slow"}}).empty());
  EXPECT_TRUE(page.send({{"type", "web.shell.command"}, {"callbackId", "fast"}, {"command", "echo fast"}}).empty());
  EXPECT_TRUE(page.send({{"type", "web.shell.command"}, {"callbackId", "bad"}, {"command", "true"}, {"workingDir", "/nope"}})
                  .empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << "dispatch waited for a command";
  // Other commands are answered at once meanwhile.
  EXPECT_EQ(page.one({{"type", "web.shell.execute"}, {"callbackId", "cb"}, {"filePath", ""}}),
            R"(window.cb(false, "File path is required");)");

  // Each reply is sent only when the owner runs the posted task.
  page.scripts.clear();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(posted.runNext()) << i;
  ASSERT_EQ(page.scripts.size(), 3u);
  std::sort(page.scripts.begin(), page.scripts.end());
  EXPECT_EQ(page.scripts, (std::vector<std::string>{
                              R"(window.bad(null, "Failed to execute command: No such file or directory");)",
                              R"(window.fast("fast\n", null);)",
                              R"(window.slow("slow\n", null);)",
                          }));
  EXPECT_FALSE(posted.runNext(200ms)) << "one reply per command";
}

TEST_F(BackgroundShellCommandsTest, ShortCommandIsNotQueuedBehindALongOne) {
  page.send({{"type", "web.shell.command"}, {"callbackId", "slow"}, {"command", "sleep 3; echo slow"}});
  page.send({{"type", "web.shell.command"}, {"callbackId", "fast"}, {"command", "echo fast"}});
  page.scripts.clear();
  ASSERT_TRUE(posted.runNext(2s));
  EXPECT_EQ(page.scripts, std::vector<std::string>{R"(window.fast("fast\n", null);)"});
}

TEST(BackgroundJobs, EndingStopsRunningWorkDropsQueuedWorkAndPostsNothing) {
  PostedTasks posted;
  std::atomic<int> started{0}, stopped{0};
  const auto begin = std::chrono::steady_clock::now();
  {
    BackgroundJobs jobs(posted.post(), 2);
    for (int i = 0; i < 4; ++i)
      jobs.run(
          [&](std::stop_token stop) {
            ++started;
            while (!stop.stop_requested()) std::this_thread::sleep_for(5ms);
            ++stopped;
            return std::string("late");
          },
          [](std::string) { ADD_FAILURE() << "a result after the end"; });
    for (int i = 0; i < 500 && started < 2; ++i) std::this_thread::sleep_for(10ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_EQ(started.load(), 2) << "two workers at most; queued work never starts";
  EXPECT_EQ(stopped.load(), 2);
  EXPECT_FALSE(posted.runNext(100ms));
}

TEST(BackgroundJobs, ResultsArriveThroughThePostInAnyNumber) {
  PostedTasks posted;
  BackgroundJobs jobs(posted.post(), 3);
  std::vector<int> got;
  for (int i = 0; i < 20; ++i)
    jobs.run([i](std::stop_token) { return std::to_string(i); }, [&](std::string r) { got.push_back(std::stoi(r)); });
  jobs.run([](std::stop_token) -> std::string { throw std::runtime_error("no result"); },
           [](std::string) { ADD_FAILURE() << "a failed work has no result"; });
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(posted.runNext()) << i;
  std::sort(got.begin(), got.end());
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(posted.runNext(200ms));
}

TEST_F(ShellCommandsTest, ExecuteRepliesAndErrorTexts) {
  EXPECT_EQ(page.one({{"type", "web.shell.execute"}, {"callbackId", "cb"}, {"filePath", ""}}),
            R"(window.cb(false, "File path is required");)");
  EXPECT_EQ(page.one({{"type", "web.shell.execute"}, {"callbackId", "cb"}, {"filePath", "https://example.org/?a=1"}}),
            "window.cb(true);");
  EXPECT_EQ(shell.calls, std::vector<std::string>{"handler https://example.org/?a=1"});
  shell.result = 31;
  EXPECT_EQ(page.one({{"type", "web.shell.execute"}, {"callbackId", "cb"}, {"filePath", "mailto:a@b.c"}}),
            R"(window.cb(false, "There is no application associated with the given file name extension");)");
  EXPECT_EQ(page.one({{"type", "web.shell.execute"}, {"callbackId", "cb"}, {"filePath", "/no/such/dir/x.txt"}}),
            R"(window.cb(false, "The specified path was not found");)");
  EXPECT_TRUE(page.send({{"type", "web.shell.execute"}, {"filePath", "/x"}}).empty()) << "no callback, no reply";
}

TEST(ShellOpenPlan, DecidesBetweenProgramHandlerAndFailure) {
  TempDir dir;
  const auto path = [&](const char* rel) { return dir.file(rel); };
  test::writeFile(path("doc.txt"), "text");
  test::writeFile(path("flagged.pdf"), "%PDF-1.4");
  test::writeFile(path("tool.sh"), "#!/bin/sh\necho\n");
  test::writeFile(path("bin/mytool"), "#!/bin/sh\n");
  for (const char* f : {"flagged.pdf", "tool.sh", "bin/mytool"})
    std::filesystem::permissions(path(f), std::filesystem::perms::owner_all);

  struct Case {
    std::string filePath, arguments;
    ShellOpenPlan::Kind kind;
    std::string target;
    std::vector<std::string> args;
    int result;
  };
  using K = ShellOpenPlan::Kind;
  const Case cases[] = {
      {"https://example.org", "--x", K::Handler, "https://example.org", {}, 0},
      {path("doc.txt"), "ignored", K::Handler, path("doc.txt"), {}, 0},
      {dir.path().string(), "", K::Handler, dir.path().string(), {}, 0},
      // Execute bit without being a program: a document for its handler.
      {path("flagged.pdf"), "", K::Handler, path("flagged.pdf"), {}, 0},
      {path("tool.sh"), "a \"b c\" 'd\"e' $HOME", K::Program, path("tool.sh"), {"a", "b c", "d\"e", "$HOME"}, 0},
      {"/bin/sh", "-c true", K::Program, "/bin/sh", {"-c", "true"}, 0},
      {"mytool", "", K::Program, path("bin") + "/mytool", {}, 0},
      {"no-such-tool-xyz", "", K::Failed, "", {}, 2},
      {path("missing.txt"), "", K::Failed, "", {}, 2},
      {path("nodir/missing.txt"), "", K::Failed, "", {}, 3},
      {path("doc.txt") + "/inside", "", K::Failed, "", {}, 3},
  };
  for (const auto& c : cases) {
    const ShellOpenPlan plan = platform::planShellOpen(c.filePath, c.arguments, path("bin"));
    EXPECT_EQ(plan.kind, c.kind) << c.filePath;
    if (c.kind == K::Failed) {
      EXPECT_EQ(plan.result, c.result) << c.filePath;
    } else {
      EXPECT_EQ(plan.target, c.target) << c.filePath;
      EXPECT_EQ(plan.args, c.args) << c.filePath;
    }
  }
}

TEST(ShellArguments, SplitsLikeAShellWithoutExpanding) {
  using V = std::vector<std::string>;
  EXPECT_EQ(platform::splitArguments(""), V{});
  EXPECT_EQ(platform::splitArguments("  a   b\t"), (V{"a", "b"}));
  EXPECT_EQ(platform::splitArguments(R"("" '' x)"), (V{"", "", "x"}));
  EXPECT_EQ(platform::splitArguments(R"(a\ b "c\"d\\e" 'f\g' $(rm) *)"), (V{"a b", "c\"d\\e", "f\\g", "$(rm)", "*"}));
  EXPECT_EQ(platform::splitArguments(R"(x"y z"w)"), (V{"xy zw"}));
  EXPECT_EQ(platform::splitArguments("'open"), (V{"open"}));
}

TEST_F(ShellCommandsTest, ShowInExplorerSelectsFilesAndOpensFolders) {
  TempDir dir;
  test::writeFile(dir.file("a.txt"), "x");
  EXPECT_EQ(page.one({{"type", "web.shell.showInExplorer"}, {"callbackId", "cb"}, {"filePath", dir.file("a.txt")}}),
            "window.cb(true);");
  EXPECT_EQ(page.one({{"type", "web.shell.showInExplorer"}, {"callbackId", "cb"}, {"filePath", dir.path().string()}}),
            "window.cb(true);");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"select " + dir.file("a.txt"), "folder " + dir.path().string()}));

  EXPECT_EQ(page.one({{"type", "web.shell.showInExplorer"}, {"callbackId", "cb"}, {"filePath", dir.file("none")}}),
            R"(window.cb(false, "The specified path does not exist");)");
  EXPECT_EQ(page.one({{"type", "web.shell.showInExplorer"}, {"callbackId", "cb"}}),
            R"(window.cb(false, "File path is required");)");
  shell.result = 31;
  EXPECT_EQ(page.one({{"type", "web.shell.showInExplorer"}, {"callbackId", "cb"}, {"filePath", dir.file("a.txt")}}),
            R"x(window.cb(false, "Failed to show in Explorer (code: 31)");)x");
  shell.result = 2;
  EXPECT_EQ(page.one({{"type", "web.shell.showInExplorer"}, {"callbackId", "cb"}, {"filePath", dir.file("a.txt")}}),
            R"(window.cb(false, "Windows Explorer was not found");)");
}

TEST(ShellResultCodes, TextsAndMappings) {
  EXPECT_EQ(platform::shellExecuteErrorText(26), "A sharing violation occurred");
  EXPECT_EQ(platform::shellExecuteErrorText(99), "Unknown error occurred (code: 99)");
  EXPECT_EQ(platform::showInFileManagerErrorText(3), "The specified path was not found");
  EXPECT_EQ(platform::shellResultForErrno(ENOENT), 2);
  EXPECT_EQ(platform::shellResultForErrno(ENOTDIR), 3);
  EXPECT_EQ(platform::shellResultForErrno(EACCES), 5);
  EXPECT_EQ(platform::shellResultForErrno(ENOEXEC), 11);
  EXPECT_EQ(platform::shellResultForXdgOpenExit(0), platform::kShellOk);
  EXPECT_EQ(platform::shellResultForXdgOpenExit(2), 2);
  EXPECT_EQ(platform::shellResultForXdgOpenExit(3), 31);
  EXPECT_EQ(platform::shellResultForXdgOpenExit(4), 31);
}

TEST(BackgroundJobs, ResultRunsInTheScopeCapturedWhenTheWorkWasQueued) {
  PostedTasks posted;
  // The owner's "current document" at queue time and at result time.
  int current = 1;
  std::vector<std::string> log;
  BackgroundJobs jobs(posted.post(), 2, [&]() -> BackgroundJobs::Scope {
    const int queuedIn = current;
    return [&, queuedIn](std::function<void()> done) {
      const int saved = current;
      current = queuedIn;
      done();
      current = saved;
    };
  });
  jobs.run([](std::stop_token) { return std::string("a"); },
           [&](std::string r) { log.push_back(r + " in " + std::to_string(current)); });
  ASSERT_TRUE(posted.runNext());
  current = 2; // the page moved on
  jobs.run([](std::stop_token) { return std::string("b"); },
           [&](std::string r) { log.push_back(r + " in " + std::to_string(current)); });
  current = 3;
  ASSERT_TRUE(posted.runNext());
  EXPECT_EQ(log, (std::vector<std::string>{"a in 1", "b in 2"}));
  EXPECT_EQ(current, 3) << "the owner's context is given back";
}

} // namespace
} // namespace brn::bridge
