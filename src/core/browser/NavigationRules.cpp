#include "browser/NavigationRules.h"

#include "common/Text.h"

#include <array>

namespace brn::browser {

namespace {

bool is(std::string_view a, std::string_view b) { return text::iequals(a, b); }

} // namespace

AddressKind classifyAddress(std::string_view scheme, std::string_view host) {
  if (scheme.empty()) return AddressKind::Blank;
  if (is(scheme, "app")) {
    if (is(host, "content")) return AddressKind::Packaged;
    if (is(host, "appdir")) return AddressKind::AppFolder;
    if (is(host, "popup")) return AddressKind::PopupContent;
    return AddressKind::OtherApp;
  }
  if (is(scheme, "file")) return AddressKind::Packaged;
  if (is(scheme, "http") || is(scheme, "https")) return AddressKind::Web;
  if (is(scheme, "javascript") || is(scheme, "data")) return AddressKind::Script;
  if (is(scheme, "about")) return AddressKind::Blank;
  static constexpr std::array<std::string_view, 9> kEngine = {
      "chrome", "chrome-devtools", "devtools", "view-source", "chrome-error",
      "chrome-untrusted", "chrome-extension", "chrome-search", "qrc"};
  for (std::string_view engine : kEngine)
    if (is(scheme, engine)) return AddressKind::EngineInternal;
  return AddressKind::Other;
}

bool readsDisk(AddressKind kind) { return kind == AddressKind::Packaged || kind == AddressKind::AppFolder; }

bool isApplicationOrigin(std::string_view origin) { return is(origin, "app://content"); }

bool mayOpenForPage(std::string_view requesterOrigin, AddressKind target, bool inSameBrowser) {
  switch (target) {
  case AddressKind::EngineInternal:
  case AddressKind::OtherApp:
    return false;
  case AddressKind::Script:
    return !inSameBrowser;
  case AddressKind::Packaged:
  case AddressKind::AppFolder:
    return isApplicationOrigin(requesterOrigin);
  default:
    return true;
  }
}

bool mayRedirectTo(AddressKind target) {
  return !readsDisk(target) && target != AddressKind::EngineInternal && target != AddressKind::OtherApp;
}

bool mayHandToDesktop(std::string_view scheme) {
  return is(scheme, "http") || is(scheme, "https") || is(scheme, "mailto");
}

bool mayNavigateOnPageRequest(AddressKind target) { return target != AddressKind::EngineInternal; }

} // namespace brn::browser
