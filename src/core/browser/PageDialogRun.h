#pragma once
// A page that shows dialog after dialog (alert, confirm, prompt, the print
// dialog) cannot keep the person from using the program. As a browser does,
// from the second dialog in a row of the same origin the dialog offers to
// stop that origin's dialogs; once the person chose so, its dialogs are
// answered at once without showing (an alert returns, confirm is false,
// prompt null, a print request is dropped). "In a row": the dialog is asked
// for within kDialogRowGap of the previous one's closing. The stop holds for
// the life of the browser page that keeps this record.
#include <chrono>
#include <set>
#include <string>
#include <string_view>

namespace brn::browser {

// A loop asks again within milliseconds of the person's answer; a person
// reading a page that asks now and then leaves longer gaps.
inline constexpr std::chrono::milliseconds kDialogRowGap{2000};

class PageDialogRun {
public:
  using Clock = std::chrono::steady_clock;

  struct Showing {
    bool show = true;       // false: answer at once, nothing on screen
    bool offerStop = false; // the dialog carries the choice to stop them
  };

  // A dialog of `origin` is asked for at `now`.
  Showing asked(std::string_view origin, Clock::time_point now) const;
  // That dialog went at `now`; `stop`: the person chose to stop the
  // origin's dialogs. A dialog that was never shown needs no call.
  void closed(std::string_view origin, Clock::time_point now, bool stop);

  bool stopped(std::string_view origin) const;

private:
  std::set<std::string, std::less<>> FStopped;
  std::string FLastOrigin;
  Clock::time_point FLastClosed{};
  bool FAnyClosed = false;
};

} // namespace brn::browser
