#pragma once
// The window's properties as the page names them: the closed vocabularies of
// state, border and corner words, the outer bounds, and the record the
// full-screen commands keep to put the window back as it was.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brn::platform {

enum class WindowState : std::uint8_t { Normal, Minimized, Maximized };

// The six border styles, in the order of their Windows names (bsNone,
// bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin).
enum class BorderStyle : std::uint8_t { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };

// The stored corner preference. The values are the ones the Windows 11 corner
// attribute takes (default 0, do not round 1, round 2, round small 3).
enum class CornerPreference : std::uint8_t { Default = 0, Off = 1, On = 2, Small = 3 };

// How the window was placed (designed, default, screen centre, ...).
enum class PlacementMode : std::uint8_t {
  Designed,
  Default,
  DefaultPosOnly,
  DefaultSizeOnly,
  ScreenCenter,
  DesktopCenter,
  MainFormCenter,
  OwnerFormCenter
};

// Word → value: exact, case-sensitive; nullopt for any other word.
std::optional<WindowState> windowStateFromWord(std::string_view word);
std::optional<BorderStyle> borderStyleFromWord(std::string_view word);
std::optional<CornerPreference> cornerPreferenceFromWord(std::string_view word);

// Value → word ("normal", "none", "default", ...).
std::string_view windowStateWord(WindowState state);
std::string_view borderStyleWord(BorderStyle border);
std::string_view cornerPreferenceWord(CornerPreference corners);

// The window's outer rectangle in screen pixels.
struct WindowBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// What the window looked like before it went full screen.
struct TWindowStateRecord {
  WindowState state = WindowState::Normal;
  BorderStyle border = BorderStyle::Sizeable;
  int left = 0;
  int top = 0;
  int width = 800;
  int height = 600;
  PlacementMode position = PlacementMode::Designed;
  bool saved = false;

  // Back to normal, sizeable, 0, 0, 800, 600, designed, not saved.
  void reset() { *this = TWindowStateRecord{}; }
  // Only a saved record with a positive width and height can be restored.
  bool restorable() const { return saved && width > 0 && height > 0; }
  bool operator==(const TWindowStateRecord&) const = default;
};

// The five rectangles of the animation from `start` to the whole screen:
// step i (1..5) at t = i/5 has x = L(1-t), y = T(1-t), width W + (SW-W)t and
// height H + (SH-H)t, each rounded to the nearest integer, ties to even.
// The last step is exactly (0, 0, SW, SH).
std::array<WindowBounds, 5> fullScreenSteps(const WindowBounds& start, int screenWidth, int screenHeight);

} // namespace brn::platform
