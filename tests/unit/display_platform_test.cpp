// The display server the host picks before the toolkit starts, over the
// environments a person's session can have.
#include "window/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace brn::display {
namespace {

using Env = std::map<std::string, std::string, std::less<>>;

// Hands the map over as the lookup the chooser expects, so the real environment is not touched. A
// missing name gives no value while a name set to nothing gives an empty string; the case where
// the person set it empty depends on that difference.
std::optional<std::string> choose(const Env& env) {
  return ChosenDisplayPlatform([&env](std::string_view name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(DisplayPlatform, XWaylandUnlessThePersonChose) {
  // No value means the toolkit's own choice is left alone.
  const std::optional<std::string> keep;
  const std::optional<std::string> xcb = "xcb";
  struct Case {
    const char* what;
    Env env;
    std::optional<std::string> want;
  };
  // "xcb" is expected only when three things meet: a sign of Wayland (a filled WAYLAND_DISPLAY or
  // a session type of exactly "wayland"), a filled DISPLAY, and no QT_QPA_PLATFORM at all. Each of
  // the other cases lacks at least one.
  const Case cases[] = {
      {"plain X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, keep},
      {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, xcb},
      {"GNOME session type only", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, xcb},
      {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, keep},
      {"Wayland with an empty DISPLAY", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, keep},
      {"empty WAYLAND_DISPLAY is no session", {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, keep},
      {"person chose wayland",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}},
       keep},
      {"person chose a list", {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland;xcb"}}, keep},
      {"person set it empty", {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", ""}}, keep},
      {"session type in capitals is not Wayland's word", {{"XDG_SESSION_TYPE", "Wayland"}, {"DISPLAY", ":0"}}, keep},
      {"nothing at all", {}, keep},
  };
  for (const Case& c : cases) EXPECT_EQ(choose(c.env), c.want) << c.what;
}

// "wayland-egl" must be recognised as well as "wayland", so a test for the one exact name would
// not do.
TEST(DisplayPlatform, OnlyWaylandClientsCannotPlaceThemselves) {
  EXPECT_TRUE(PlatformPlacesWindows("xcb"));
  EXPECT_TRUE(PlatformPlacesWindows("offscreen"));
  EXPECT_FALSE(PlatformPlacesWindows("wayland"));
  EXPECT_FALSE(PlatformPlacesWindows("wayland-egl"));
}

} // namespace
} // namespace brn::display
