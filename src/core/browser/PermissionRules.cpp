#include "browser/PermissionRules.h"

#include "common/Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace brn::browser {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

bool isSchemeChar(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

// What the page asks to do, as the question's end.
std::string_view wish(PermissionKind kind) {
  switch (kind) {
  case PermissionKind::Notifications: return "show notifications";
  case PermissionKind::Geolocation: return "know your location";
  case PermissionKind::Microphone: return "use your microphone";
  case PermissionKind::Camera: return "use your camera";
  case PermissionKind::CameraAndMicrophone: return "use your camera and microphone";
  case PermissionKind::MouseLock: return "hide and take over the mouse pointer";
  case PermissionKind::ScreenCapture: return "record your screen";
  case PermissionKind::ScreenAndAudioCapture: return "record your screen and its sound";
  case PermissionKind::FullScreen: return "fill the whole screen";
  case PermissionKind::Clipboard: return "see and change what you copy";
  case PermissionKind::LocalFonts: return "see the fonts installed on your computer";
  }
  return "use a feature of the computer";
}

// Pop-up windows show the application's packaged pages under an origin of
// their own; the person knows them as the application's windows.
constexpr std::string_view kPopupOrigin = "app://popup";

} // namespace

std::optional<std::string> normalizedOrigin(std::string_view origin) {
  if (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  const std::size_t sep = origin.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  const std::string_view scheme = origin.substr(0, sep);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front())) ||
      !std::all_of(scheme.begin(), scheme.end(), [](char c) { return isSchemeChar(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  // Schemes whose pages have an opaque origin (or none a person could judge).
  static constexpr std::array<std::string_view, 7> kOpaque = {"data", "blob", "file", "about",
                                                              "javascript", "filesystem", "null"};
  for (std::string_view opaque : kOpaque)
    if (text::iequals(scheme, opaque)) return std::nullopt;

  std::string_view authority = origin.substr(sep + 3);
  if (authority.empty()) return std::nullopt;
  // An origin is scheme, host and port: no user, path, query or fragment,
  // and nothing a person could misread.
  for (char ch : authority) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f || ch == '/' || ch == '\\' || ch == '?' || ch == '#' || ch == '@' || ch == '%')
      return std::nullopt;
  }
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return std::nullopt;
  }
  if (host.empty() || host == "[]") return std::nullopt;
  std::string out = lower(scheme) + "://" + lower(host);
  const std::string s = lower(scheme);
  const bool defaultPort = (s == "http" && port == "80") || (s == "https" && port == "443");
  if (!port.empty() && !defaultPort) out += ":" + std::string(port);
  return out;
}

std::optional<bool> rememberedAnswer(std::optional<int> stored) {
  if (stored == 1) return true;
  if (stored == 0) return false;
  return std::nullopt;
}

PermissionRules::PermissionRules(std::string appName, std::vector<std::string> appOrigins)
    : appName_(std::move(appName)) {
  for (const std::string& o : appOrigins)
    if (auto n = normalizedOrigin(o)) appOrigins_.push_back(*n);
}

std::string_view PermissionRules::valueName(PermissionKind kind) {
  switch (kind) {
  case PermissionKind::Notifications: return "Notifications";
  case PermissionKind::Geolocation: return "Geolocation";
  case PermissionKind::Microphone: return "Microphone";
  case PermissionKind::Camera: return "Camera";
  case PermissionKind::CameraAndMicrophone: return "CameraAndMicrophone";
  case PermissionKind::MouseLock: return "MouseLock";
  case PermissionKind::ScreenCapture: return "ScreenCapture";
  case PermissionKind::ScreenAndAudioCapture: return "ScreenAndAudioCapture";
  case PermissionKind::FullScreen: return "FullScreen";
  case PermissionKind::Clipboard: return "Clipboard";
  case PermissionKind::LocalFonts: return "LocalFonts";
  }
  return "Unknown";
}

bool PermissionRules::isApplicationOrigin(std::string_view origin) const {
  const auto n = normalizedOrigin(origin);
  return n && std::find(appOrigins_.begin(), appOrigins_.end(), *n) != appOrigins_.end();
}

PermissionDecision PermissionRules::decide(std::string_view origin, PermissionKind kind,
                                           std::optional<bool> remembered, bool available) const {
  PermissionDecision d;
  const auto site = normalizedOrigin(origin);
  if (!site || !available) return d;
  const bool own = std::find(appOrigins_.begin(), appOrigins_.end(), *site) != appOrigins_.end();
  if (own && remembered) {
    d.action = *remembered ? PermissionDecision::Action::Grant : PermissionDecision::Action::Deny;
    return d;
  }
  d.action = PermissionDecision::Action::Ask;
  d.remember = own;
  const std::string name = appName_.empty() ? std::string("This application") : appName_;
  d.title = appName_.empty() ? std::string("Permission") : appName_ + " - Permission";
  const std::string what = std::string(wish(kind));
  if (own) d.question = name + " wants to " + what + ".";
  else if (*site == kPopupOrigin)
    d.question = "A pop-up window of " + name + " wants to " + what + ".\n\nThe answer is for this window only.";
  else
    d.question = "The page at " + *site + " wants to " + what + ".\n\nIt is not part of " + name +
                 ": the answer is for this page only and is not kept for the application.";
  return d;
}

} // namespace brn::browser
