#pragma once
// What a browser of the program does when its page process ends abnormally
// (killed, crashed, out of memory): the page is loaded again once; when the
// process dies again soon after that, the person is asked instead of
// reloading in a loop.
#include <chrono>
#include <optional>

namespace brn::browser {

class CrashRecovery {
public:
  using Clock = std::chrono::steady_clock;
  enum class Decision { Reload, Ask };

  // A second end within this time of the automatic reload counts as "soon".
  static constexpr std::chrono::seconds kSoon{30};

  Decision pageProcessEnded(Clock::time_point now);
  // The person chose Reload after being asked: the next end reloads again.
  void reloadChosen() { lastReload_.reset(); }

private:
  std::optional<Clock::time_point> lastReload_;
};

} // namespace brn::browser
