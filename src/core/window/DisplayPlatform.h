#pragma once
// Which display server the host talks to. Placing the window, keeping it on
// top, the popout edge, the drag panel and screenshots need X11, so on a
// Wayland session that also offers XWayland the host runs through it,
// unless the person chose a toolkit platform themselves.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brn::display {

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The toolkit platform to set before the application object exists ("xcb"),
// or nullopt to leave the toolkit's own choice alone: QT_QPA_PLATFORM set
// (even empty is a choice the toolkit then makes), no Wayland session
// (WAYLAND_DISPLAY, or XDG_SESSION_TYPE "wayland"), or no X server beside it
// (DISPLAY empty or unset).
std::optional<std::string> ChosenDisplayPlatform(const EnvironmentLookup& env);

// Whether windows on the toolkit platform `platformName` can place
// themselves on the screen: Wayland clients cannot, the compositor does.
bool PlatformPlacesWindows(std::string_view platformName);

} // namespace brn::display
