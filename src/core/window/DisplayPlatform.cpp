/*
 * Picks the toolkit platform from environment variables read through the caller's lookup, and
 * tells from a platform's name whether its windows can place themselves.
 */
#include "window/DisplayPlatform.h"

namespace brn::display {

namespace {

bool NonEmpty(const std::optional<std::string>& v) { return v && !v->empty(); }

} // namespace

std::optional<std::string> ChosenDisplayPlatform(const EnvironmentLookup& env) {
  if (env("QT_QPA_PLATFORM")) return std::nullopt;
  const bool waylandSession = NonEmpty(env("WAYLAND_DISPLAY")) || env("XDG_SESSION_TYPE") == "wayland";
  if (!waylandSession || !NonEmpty(env("DISPLAY"))) return std::nullopt;
  return "xcb";
}

// The prefix test also covers names such as wayland-egl.
bool PlatformPlacesWindows(std::string_view platformName) { return !platformName.starts_with("wayland"); }

} // namespace brn::display
