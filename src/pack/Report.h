#pragma once
// What brennimar-pack prints for a person: the summary of a run, error
// lines with their hint, and a progress bar on a terminal.
#include "Packager.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace brn::pack::report {

// "512 bytes", "4.0 KiB", "1.5 MiB", "2.0 GiB".
std::string sizeText(uint64_t bytes);

// The lines printed after a successful run.
std::string summaryText(const PackSummary& summary, const std::string& output, double seconds);

// "brennimar-pack: error: " before each line of `message`, then the hint.
std::string errorText(const std::string& message, const std::string& hint);
// The same as "brennimar-pack: warning: ..." lines: the run goes on.
std::string warningText(const std::string& message, const std::string& hint);

// Projects of at least this many bytes show a progress bar on a terminal.
inline constexpr uint64_t kProgressFromBytes = 4u << 20;

// Draws one line on the terminal `fd` and redraws it in place; does nothing
// when `fd` is not a terminal, or when the first report shows a project
// smaller than kProgressFromBytes.
class ProgressBar {
public:
  explicit ProgressBar(int fd);
  ~ProgressBar() { clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(const PackProgress& progress);
  // Removes the line, so that what follows starts on a clean line.
  void clear();

private:
  void draw(const std::string& line);

  int fd_;
  bool terminal_;
  bool decided_ = false;
  bool shown_ = false;
  bool drawn_ = false;
  int lastStage_ = -1;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace brn::pack::report
