#pragma once
// What becomes of a download that a page which is not the application's
// own started. Every one of them asks where to save it; on top of that,
// as browsers do:
// - a page gets one download without a click; a further one without a new
//   click asks once whether the page may download multiple files (Allow or
//   Block), and the answer holds for that page's origin for the run;
// - a click in the window lets one more download through without that
//   question, for a few seconds after it;
// - a page that has caused kMaxDialogsInARow save dialogs with no click in
//   between gets no more: its further downloads are refused for the run;
// - while one of these dialogs is open, a further download is refused at
//   once instead of stacking a second dialog over the first.
// The clock is the caller's (milliseconds, monotonic).
#include <cstdint>
#include <string>
#include <unordered_map>

namespace brn::browser {

inline constexpr int kMaxDialogsInARow = 3;
// How long a click counts as the reason for a download that follows it.
inline constexpr std::int64_t kClickLifetimeMs = 5000;

enum class DownloadStep {
  AskWhere,    // show the save dialog
  AskMultiple, // ask whether the origin may download multiple files first
  Refuse,      // cancel without a word
};

class DownloadGate {
public:
  // A real input event in one of the program's windows (a mouse button or
  // a key pressed), not one that answered the gate's own dialogs.
  void userInput(std::int64_t nowMs);

  // The next step for a download from `origin`; `dialogOpen` when one of
  // the gate's dialogs is showing already.
  DownloadStep consider(const std::string& origin, bool dialogOpen, std::int64_t nowMs);

  // The answer to AskMultiple: AskWhere when allowed, Refuse when blocked
  // (and from then on for every download of the origin).
  DownloadStep multipleAnswered(const std::string& origin, bool allow);

  bool blocked(const std::string& origin) const;

private:
  enum class Multiple { Unasked, Allowed, Blocked };
  struct OriginState {
    int downloads = 0;
    std::uint64_t clickUsed = 0; // the click that let a download through
    int dialogsInARow = 0;
    Multiple multiple = Multiple::Unasked;
    bool stopped = false; // too many dialogs in a row
  };
  DownloadStep askWhere(OriginState& state);

  std::unordered_map<std::string, OriginState> origins_;
  std::uint64_t clicks_ = 0;
  std::int64_t lastClickMs_ = 0;
};

} // namespace brn::browser
