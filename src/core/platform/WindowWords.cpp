/*
 * Turns state, border and corner words into enum values and back, and computes the rectangles for
 * growing a window to full screen. Each vocabulary is one constant table, and both directions
 * search that same table linearly, so a row added there serves reading and writing alike. The
 * functions keep no state between calls.
 */
#include "platform/WindowWords.h"

#include <cmath>
#include <utility>

namespace brn::platform {

namespace {

template <typename T, std::size_t N>
std::optional<T> fromWord(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word) {
  for (const auto& [w, value] : table)
    if (w == word) return value;
  return std::nullopt;
}

// Rows are matched by value, so their order need not follow the enum. The first row does matter:
// its word is the answer for a value that no row holds, which makes "sizeable" the fallback for
// borders although None is the enum's first value.
template <typename T, std::size_t N>
std::string_view toWord(const std::array<std::pair<std::string_view, T>, N>& table, T value) {
  for (const auto& [w, v] : table)
    if (v == value) return w;
  return table.front().first;
}

constexpr std::array<std::pair<std::string_view, WindowState>, 3> kStates{{
    {"normal", WindowState::Normal},
    {"minimized", WindowState::Minimized},
    {"maximized", WindowState::Maximized},
}};

constexpr std::array<std::pair<std::string_view, BorderStyle>, 6> kBorders{{
    {"sizeable", BorderStyle::Sizeable},
    {"none", BorderStyle::None},
    {"single", BorderStyle::Single},
    {"dialog", BorderStyle::Dialog},
    {"toolwindow", BorderStyle::ToolWindow},
    {"sizetoolwindow", BorderStyle::SizeToolWin},
}};

constexpr std::array<std::pair<std::string_view, CornerPreference>, 4> kCorners{{
    {"default", CornerPreference::Default},
    {"off", CornerPreference::Off},
    {"on", CornerPreference::On},
    {"small", CornerPreference::Small},
}};

// Nearest integer, ties to even (2.5 → 2, 3.5 → 4), whatever the current
// rounding mode is.
int roundHalfEven(double v) {
  const double lower = std::floor(v);
  const double diff = v - lower;
  double r = lower;
  // Floor rounds downwards for negatives too, so diff stays within 0 to 1: -2.5 gives lower -3 and
  // diff 0.5, and as -3 is odd the result is -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0)) r = lower + 1.0;
  return static_cast<int>(r);
}

} // namespace

std::optional<WindowState> windowStateFromWord(std::string_view word) { return fromWord(kStates, word); }
std::optional<BorderStyle> borderStyleFromWord(std::string_view word) { return fromWord(kBorders, word); }
std::optional<CornerPreference> cornerPreferenceFromWord(std::string_view word) { return fromWord(kCorners, word); }

std::string_view windowStateWord(WindowState state) { return toWord(kStates, state); }
std::string_view borderStyleWord(BorderStyle border) { return toWord(kBorders, border); }
std::string_view cornerPreferenceWord(CornerPreference corners) { return toWord(kCorners, corners); }

std::array<WindowBounds, 5> fullScreenSteps(const WindowBounds& start, int screenWidth, int screenHeight) {
  std::array<WindowBounds, 5> steps;
  for (int i = 1; i <= 5; ++i) {
    // At i = 5 this is exactly 1.0, which makes the last rectangle land on the screen size without
    // rounding drift. A width of 800 on a 1920 screen starts with 800 + 1120 * 0.2 = 1024.
    const double t = i / 5.0;
    WindowBounds& b = steps[static_cast<std::size_t>(i - 1)];
    b.left = roundHalfEven(start.left * (1.0 - t));
    b.top = roundHalfEven(start.top * (1.0 - t));
    b.width = roundHalfEven(start.width + (screenWidth - start.width) * t);
    b.height = roundHalfEven(start.height + (screenHeight - start.height) * t);
  }
  return steps;
}

} // namespace brn::platform
