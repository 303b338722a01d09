/*
 * Turns the figures and messages of a packing run into text for a person, and keeps one progress
 * line up to date on a terminal. The text functions only build and return strings, so the caller
 * chooses where they go. The progress bar instead writes straight to its descriptor: each update
 * passes a few filters before it draws, and clearing erases the line only if something was drawn
 * since the last clear.
 */
#include "Report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brn::pack::report {
namespace {

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string sizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = double(bytes) / 1024;
  size_t unit = 0;
  // Stops at the last unit, so the index stays inside the table and larger sizes just show a
  // bigger TiB number. 1536 bytes become 1.5 KiB without entering the loop.
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string summaryText(const PackSummary& s, const std::string& output, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  std::string text = "Packed " + output + " in " + time + "\n";
  text += "  archive:   " + plural(s.archivedFiles, "file", "files") + ", " + std::to_string(s.encryptedFiles) +
          " encrypted\n";
  text += "  external:  " +
          (s.externalFiles ? plural(s.externalFiles, "file", "files") + " beside it (.mdvn), " +
                                 sizeText(s.externalBytes)
                           : std::string("none")) +
          "\n";
  text += "  size:      " + sizeText(s.outputBytes) + " (" + std::to_string(s.outputBytes) + " bytes) from " +
          sizeText(s.sourceBytes) + " of project files\n";
  if (!s.debianPackage.empty()) text += "  package:   " + s.debianPackage + "\n";
  return text;
}

namespace {

std::string messageText(const char* level, const std::string& message, const std::string& hint) {
  std::string text;
  size_t pos = 0;
  // The body runs before the test, so an empty message still gives one prefixed line. "a\nb" gives
  // two, each with its own prefix.
  do {
    const size_t end = message.find('\n', pos);
    text += std::string("brennimar-pack: ") + level + ": " +
            message.substr(pos, end == std::string::npos ? end : end - pos) + "\n";
    pos = end == std::string::npos ? end : end + 1;
  } while (pos != std::string::npos);
  if (!hint.empty()) text += "  hint: " + hint + "\n";
  return text;
}

} // namespace

std::string errorText(const std::string& message, const std::string& hint) {
  return messageText("error", message, hint);
}

std::string warningText(const std::string& message, const std::string& hint) {
  return messageText("warning", message, hint);
}

ProgressBar::ProgressBar(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

void ProgressBar::update(const PackProgress& p) {
  if (!terminal_) return;
  // The first report alone decides whether the bar shows; later totals do not change it.
  if (!decided_) {
    decided_ = true;
    shown_ = p.total >= kProgressFromBytes;
  }
  if (!shown_) return;
  // An empty total counts as finished, which avoids dividing by zero.
  const int percent = p.total ? int(p.done * 100 / p.total) : 100;
  const auto now = std::chrono::steady_clock::now();
  // Redrawn when the stage or the percentage changes, at most 20 times a
  // second within one stage.
  if (p.stage == lastStage_ &&
      (percent == lastPercent_ || (percent != 100 && now - lastDraw_ < std::chrono::milliseconds(50))))
    return;
  lastStage_ = p.stage;
  lastPercent_ = percent;
  lastDraw_ = now;

  static const char* const names[] = {"reading", "compressing", "writing"};
  constexpr int width = 30;
  // Rounds down: 45 percent fills 13 of 30 cells. The percentage must stay within 0 to 100, or one
  // of the two string lengths below would be negative.
  const int filled = percent * width / 100;
  std::string line = "Packing [" + std::string(size_t(filled), '#') + std::string(size_t(width - filled), '-') + "] ";
  char tail[64];
  std::snprintf(tail, sizeof tail, "%3d%%  %s", percent, names[p.stage]);
  line += tail;
  if (p.stage != PackProgress::Compressing) line += " " + sizeText(p.done) + " of " + sizeText(p.total);
  // Returns to the line's start and erases what a longer earlier line left behind.
  draw("\r" + line + "\x1b[K");
}

void ProgressBar::clear() {
  if (!drawn_) return;
  drawn_ = false;
  draw("\r\x1b[K");
  // Drawing the erase sequence sets the flag again, so it is reset here; otherwise the destructor
  // would erase once more.
  drawn_ = false;
}

void ProgressBar::draw(const std::string& line) {
  drawn_ = true;
  size_t done = 0;
  while (done < line.size()) {
    // A write may take only part of the line, so the rest is sent in further rounds.
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return; // a closed terminal only loses the bar
    done += size_t(n);
  }
}

} // namespace brn::pack::report
