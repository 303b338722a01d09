#include "browser/PopupRules.h"

namespace brn::popup {

Action mainWindowAction(std::string_view popupAction) {
  if (popupAction == "1") return Action::Refuse;
  if (popupAction == "2") return Action::SameBrowser;
  if (popupAction == "3") return Action::NewBrowserWindow;
  if (popupAction == "4") return Action::DefaultBrowser;
  if (popupAction == "5") return Action::ChildWindow;
  return Action::DefaultBrowser;
}

Action popupWindowAction(std::string_view popupAction, bool mainWindowExists) {
  if (!mainWindowExists) return Action::Refuse;
  if (popupAction == "2") return Action::SameBrowser;
  if (popupAction == "5") return Action::ChildWindow;
  return Action::Refuse;
}

Features featuresFromRequestedGeometry(const Rect& requested) {
  Features f;
  if (requested.left != 0 || requested.top != 0) f.position = {requested.left, requested.top};
  if (requested.width > 0 && requested.height > 0) f.size = {requested.width, requested.height};
  return f;
}

int eightyPercent(int length) { return length <= 0 ? 0 : int((4LL * length + 2) / 5); }

Placement placePopup(const Features& features, const std::optional<Rect>& owner) {
  Placement p;
  p.position = features.position;
  if (features.size) {
    p.size = features.size;
    p.logLine = "Child form using WindowFeatures size: " + std::to_string(features.size->first) + "x" +
                std::to_string(features.size->second);
  } else if (owner) {
    Rect w;
    w.width = eightyPercent(owner->width);
    w.height = eightyPercent(owner->height);
    // Integer division as the owner's centre is taken.
    w.left = owner->left + (owner->width - w.width) / 2;
    w.top = owner->top + (owner->height - w.height) / 2;
    p.window = w;
    p.logLine = "Child form using default size (80% of parent): " + std::to_string(w.width) + "x" +
                std::to_string(w.height);
  }
  return p;
}

std::string popupCaption(std::string_view titleType, std::string_view appTitle, std::string_view winTitle,
                         std::string_view docTitle, std::string_view currentCaption) {
  if (titleType == "0") return std::string(appTitle);
  if (titleType == "1") return std::string(docTitle);
  if (titleType == "2") return std::string(winTitle) + " : " + std::string(docTitle);
  return std::string(currentCaption);
}

std::string initialCaption(std::string_view appTitle, const std::string* fromPopupAddress) {
  if (!fromPopupAddress) return std::string(appTitle);
  return std::string(appTitle) + " : " + *fromPopupAddress;
}

} // namespace brn::popup
