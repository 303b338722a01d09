// Running the page's command lines: collected output, the no-output text,
// the size and time limits, stop requests, the working folder, and the
// visible form's terminal call.
#include "platform/CommandRunner.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace brn::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

CommandRunnerOptions limit(std::chrono::milliseconds ms) {
  CommandRunnerOptions o;
  o.timeLimit = ms;
  return o;
}

TEST(CommandRunner, CollectsStdoutAndStderrInOrder) {
  // The order can be relied on because both streams share one pipe; two separate pipes could
  // deliver "two" before "one".
  EXPECT_EQ(runHiddenCommand("echo one; echo two >&2; printf three", ""), "one\ntwo\nthree");
}

TEST(CommandRunner, NoOutputReportsTheExitCode) {
  EXPECT_EQ(runHiddenCommand("exit 3", ""), "Command executed successfully but produced no output. Exit code: 3");
  // An empty command is valid for the shell and ends with code 0.
  EXPECT_EQ(runHiddenCommand("", ""), "Command executed successfully but produced no output. Exit code: 0");
  // A command killed by a signal reports it the way the shell does.
  EXPECT_EQ(runHiddenCommand("kill -9 $$", ""), "Command executed successfully but produced no output. Exit code: 137");
}

TEST(CommandRunner, OutputLargerThanThePipeIsCollectedWhole) {
  // A pipe holds far less than a million bytes, so the runner must read while the command runs.
  // Waiting for the exit first would block both sides for good.
  const std::string out = runHiddenCommand("head -c 1000000 /dev/zero | tr '\\0' x", "");
  EXPECT_EQ(out, std::string(1000000, 'x'));
}

TEST(CommandRunner, BytesAreKeptAcrossReads) {
  // A UTF-8 character written in two parts arrives whole.
  EXPECT_EQ(runHiddenCommand("printf '\\303'; sleep 0.05; printf '\\251'", ""), "\xC3\xA9");
}

TEST(CommandRunner, RunsInTheWorkingFolder) {
  TempDir dir;
  EXPECT_EQ(runHiddenCommand("pwd", dir.path().string()), dir.path().string() + "\n");
  // A folder with shell characters in its name is used as it stands.
  const auto odd = dir.path() / "a b;$(echo x)'\"";
  std::filesystem::create_directories(odd);
  // The folder must not be pasted into shell text: the semicolon, quotes and $(...) in its name
  // would then be interpreted.
  EXPECT_EQ(runHiddenCommand("pwd", odd.string()), odd.string() + "\n");
}

TEST(CommandRunner, StartFailuresAreReported) {
  try {
    runHiddenCommand("true", "/no/such/folder");
    FAIL() << "no error";
  } catch (const CommandError& e) {
    // The child fails to enter the folder before the command starts, and the system's reason
    // reaches the caller as an exception instead of as output.
    EXPECT_EQ(std::string(e.what()), "Failed to execute command: No such file or directory");
  }
  // Program arguments end at the first NUL, so the shell would see just "echo a". The command is
  // refused rather than run cut short.
  EXPECT_THROW(runHiddenCommand(std::string("echo a\0b", 8), ""), CommandError);
}

TEST(CommandRunner, TimeLimitKillsTheCommandAndKeepsItsOutput) {
  const auto started = std::chrono::steady_clock::now();
  const std::string out = runHiddenCommand("echo before; sleep 30; echo after", "", limit(400ms));
  const auto took = std::chrono::steady_clock::now() - started;
  // Output collected before the kill is kept, followed by the notice on its own line. Seconds are
  // rounded down, so 400 ms reads as 0.
  EXPECT_EQ(out, "before\n\r\n[Command timed out after 0 seconds]");
  EXPECT_LT(took, 3s);
}

TEST(CommandRunner, TimeLimitAlsoStopsChildrenHoldingThePipe) {
  // The background child keeps the pipe open; it is in the killed group.
  const auto started = std::chrono::steady_clock::now();
  const std::string out = runHiddenCommand("sleep 30 & sleep 30", "", limit(300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(out, "\r\n[Command timed out after 0 seconds]");
}

TEST(CommandRunner, EndedCommandIsNotHeldByABackgroundChild) {
  const auto started = std::chrono::steady_clock::now();
  // The background subshell holds the pipe open for 5 seconds. The runner therefore has to return
  // once the shell itself has exited, not when the pipe closes, and "late" is not waited for.
  const std::string out = runHiddenCommand("(sleep 5; echo late) & echo now", "", limit(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(out, "now\n");
}

TEST(CommandRunner, TimeoutLineNamesTheLimit) {
  EXPECT_EQ(commandTimeoutLine(30000ms), "[Command timed out after 30 seconds]");
}

// This is a high-water mark for the whole process and never goes down, so the difference between
// two calls shows how far the peak was pushed up. Linux reports it in kilobytes.
long peakResidentKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool endsWith(const std::string& text, const std::string& tail) {
  // The size check must come first: with a longer tail the subtraction would wrap around and
  // compare would throw.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CommandRunner, OutputFarPastTheLimitIsCutWithBoundedMemory) {
  constexpr std::size_t kLimit = 16 * 1024 * 1024;
  const long before = peakResidentKb();
  const std::string out = runHiddenCommand("head -c 100000000 /dev/zero | tr '\\0' x", "");
  // Taken before the checks below, so that memory used by them is not counted.
  const long grownMb = (peakResidentKb() - before) / 1024;

  const std::string cut = "\r\n[Output truncated after 16 MB]";
  EXPECT_EQ(commandTruncatedLine(kLimit), "[Output truncated after 16 MB]");
  ASSERT_EQ(out.size(), kLimit + cut.size());
  // The first byte that is not an x sits exactly at the limit, so the kept part is complete and
  // unbroken.
  EXPECT_EQ(out.find_first_not_of('x'), kLimit);
  EXPECT_TRUE(endsWith(out, cut));
  // The dropped 84 MB were never held: only the kept part and its string.
  EXPECT_LT(grownMb, 64);
}

TEST(CommandRunner, SizeLimitCases) {
  struct Case {
    const char* command;
    std::size_t limit;
    std::string expected;
  };
  // In the split-character cases the bytes are a, b, C3, A9, z. A limit of 3 would keep C3 alone,
  // so the cut moves back to "ab"; a limit of 4 keeps the whole character. The last case shows
  // that reaching the size limit does not end the command: it runs on until the time limit, and
  // the size notice comes first.
  const Case cases[] = {
      {"printf abcdef", 4, "abcd\r\n[Output truncated after 4 bytes]"},
      {"printf abcd", 4, "abcd"}, // exactly the limit: nothing was dropped
      // A character cut by the limit is dropped whole.
      {"printf 'ab\\303\\251z'", 3, "ab\r\n[Output truncated after 3 bytes]"},
      {"printf 'ab\\303\\251z'", 4, "ab\xC3\xA9\r\n[Output truncated after 4 bytes]"},
      {"printf '\\360\\237\\230\\200'", 3, "\r\n[Output truncated after 3 bytes]"},
      // Output written in parts is counted across reads.
      {"printf abc; sleep 0.05; printf def", 5, "abcde\r\n[Output truncated after 5 bytes]"},
      // Both lines when the command is also stopped by the time limit.
      {"printf abcd; sleep 30", 2, "ab\r\n[Output truncated after 2 bytes]\r\n[Command timed out after 0 seconds]"},
  };
  for (const auto& c : cases) {
    // Long enough for the case that sleeps 0.05 seconds to finish, short enough to cut the
    // 30-second sleep quickly.
    CommandRunnerOptions o = limit(500ms);
    o.outputLimit = c.limit;
    EXPECT_EQ(runHiddenCommand(c.command, "", o), c.expected) << c.command;
  }
}

TEST(CommandRunner, EndlessWriterEndsAtTheTimeLimit) {
  // Output never stops flowing, so reading alone would never end.
  for (const char* command : {"yes", "yes | cat"}) {
    const auto started = std::chrono::steady_clock::now();
    const std::string out = runHiddenCommand(command, "", limit(1000ms));
    const auto took = std::chrono::steady_clock::now() - started;
    // The size limit is reached well before this, so the runner has to go on reading and
    // discarding until the time is up.
    EXPECT_GE(took, 1000ms) << command;
    EXPECT_LT(took, 2000ms) << command;
    EXPECT_TRUE(endsWith(out, "\r\n[Output truncated after 16 MB]\r\n[Command timed out after 1 seconds]"))
        << command << ": " << out.substr(out.size() > 100 ? out.size() - 100 : 0);
    // The allowance of 80 bytes covers the two notices, which take 32 and 37 bytes with their line
    // breaks.
    EXPECT_LE(out.size(), 16u * 1024 * 1024 + 80) << command;
  }
}

TEST(CommandRunner, StopRequestKillsTheWholeGroup) {
  TempDir dir;
  // The inner shell writes its own process id and then becomes the sleep through exec, so the file
  // names the process that has to die. The single quotes keep the outer shell from expanding $$
  // first.
  const std::string pidFile = dir.file("child.pid");
  std::stop_source stop;
  std::thread requester([&] {
    // Stopping before the child exists would prove nothing, so this waits up to 5 seconds for its
    // id. The stop is requested even if the file never appears, which keeps the test from hanging.
    for (int i = 0; i < 500 && test::readFile(pidFile).empty(); ++i) std::this_thread::sleep_for(10ms);
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  // A background child that would outlive its shell.
  const std::string out =
      runHiddenCommand("echo before; sh -c 'echo $$ > " + pidFile + "; exec sleep 30' & sleep 30", "", limit(20s),
                       stop.get_token());
  const auto took = std::chrono::steady_clock::now() - started;
  requester.join();
  // A requested stop adds no notice, unlike the time limit.
  EXPECT_EQ(out, "before\n");
  EXPECT_LT(took, 8s);
  const pid_t child = static_cast<pid_t>(std::atoi(test::readFile(pidFile).c_str()));
  // An empty file would give 0, and kill with 0 addresses the test's own process group, which
  // always exists.
  ASSERT_GT(child, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    // Signal 0 delivers nothing and just tests whether the process exists. A killed process
    // remains visible until it is reaped, hence the repeated tries.
    gone = ::kill(child, 0) != 0;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "the background child still runs";
}

// The real limit; run with --gtest_also_run_disabled_tests.
TEST(CommandRunner, DISABLED_SilentCommandStopsAfterThirtySeconds) {
  const auto started = std::chrono::steady_clock::now();
  // No options are passed, so this checks the default time limit.
  EXPECT_EQ(runHiddenCommand("sleep 60", ""), "\r\n[Command timed out after 30 seconds]");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 30s);
  EXPECT_LT(took, 32s);
}

TEST(CommandRunner, TerminalArgumentsKeepTheCommandOneArgument) {
  struct Case {
    int behavior;
    std::vector<std::string> args;
  };
  // Quotes, a semicolon and a variable would break or change the command if it were pasted into
  // the script text. The expected scripts take it as "$1" instead; the extra "sh" fills $0.
  // Running it in an inner shell means that an exit in the command does not skip the prompt or the
  // pause.
  const std::string cmd = "echo 'x'; rm -rf \"$HOME\"";
  const Case cases[] = {
      {0, {"/bin/sh", "-c", cmd}},
      {-5, {"/bin/sh", "-c", cmd}},
      {-1,
       {"/bin/sh", "-c", "/bin/sh -c \"$1\"; printf '%s' 'Press Enter to continue . . . '; read -r _", "sh", cmd}},
      {3, {"/bin/sh", "-c", "/bin/sh -c \"$1\"; sleep \"$2\"", "sh", cmd, "3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalArguments(cmd, c.behavior), c.args) << c.behavior;
}

TEST(CommandRunner, VisibleCommandStartsTheTerminalAndReturns) {
  TempDir dir;
  // A stand-in terminal that records its arguments and runs what follows -e.
  const std::string terminal = dir.file("term.sh");
  // The arguments go to $PWD/args, which also shows that the terminal starts in the working
  // folder. The shift drops -e so that exec runs the rest.
  test::writeFile(terminal, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$PWD/args\"\n"
                            "shift; exec \"$@\"\n");
  std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
  CommandRunnerOptions o;
  o.terminal = terminal;
  EXPECT_EQ(runVisibleCommand("echo ran > done", dir.path().string(), 0, o), "Command window opened successfully");
  // The call returns without waiting for the command, so the result is polled for up to 3 seconds.
  // The full content is compared because the redirection creates the file empty first.
  for (int i = 0; i < 300 && test::readFile(dir.file("done")) != "ran\n"; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(test::readFile(dir.file("args")), "-e\n/bin/sh\n-c\necho ran > done\n");
  EXPECT_EQ(test::readFile(dir.file("done")), "ran\n");

  o.terminal = dir.file("missing-terminal");
  // Although the call does not wait for the command, a terminal that cannot be started must still
  // be reported to the caller.
  EXPECT_THROW(runVisibleCommand("true", "", 0, o), CommandError);
}

} // namespace
} // namespace brn::platform
