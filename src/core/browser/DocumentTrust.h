#pragma once
// Whether a document of the main browser is the application's own, decided
// from where it came from. The application's origin (app://content) serves
// the packaged files and, behind them, any page on disk, and every document
// of that origin gets the native page API. So a disk page may become a
// document of the main browser only when the host itself, the person, or a
// document of the application led there; a page that merely gets the
// browser to show it (a web frame's request for a new window, a drop, a
// pop-up steering its opener) never does. Packaged pages are the
// application's own whoever asks for them.
#include "browser/NavigationRules.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace brn::browser {

// The disk addresses the main browser may show as the application's own:
// those the host loaded on its own account and those a document of the
// application navigated to (so history and reloads of them keep working).
// Bounded: the oldest entries go first.
class TrustedDiskAddresses {
public:
  explicit TrustedDiskAddresses(size_t capacity = 4096) : FCapacity(capacity) {}
  void add(std::string address);
  bool contains(std::string_view address) const;

private:
  size_t FCapacity;
  std::deque<std::string> FOrder;
  std::unordered_set<std::string> FSet;
};

// A navigation of the main browser's top document, as the request shows it.
struct MainNavigation {
  AddressKind target = AddressKind::Other;
  // For a packaged address: the file is in the store (not on disk behind it).
  bool stored = false;
  // The origin of the document that started it; empty when the browser
  // itself did (the host's own loads, a drop, the history list).
  std::string_view initiator;
  // The initiator is one of the application's origins.
  bool initiatorTrusted = false;
  // The initiator is the origin of the document the main browser shows (or
  // is loading): a page navigating itself.
  bool initiatorIsCurrent = false;
  // The host vouched for this address (TrustedDiskAddresses holds it).
  bool vouched = false;
  // The address was dropped on the window a moment ago.
  bool dropped = false;
};

enum class Verdict {
  Allow,
  AllowAndTrust, // allowed, and the disk address is the application's from now on
  Refuse,
};

Verdict judgeMainNavigation(const MainNavigation& nav);

// A request for a new window, with what is known of the frame that asked:
// its origin (none when the engine did not tell) and whether it is one of
// the application's origins.
struct NewWindowRequest {
  AddressKind target = AddressKind::Other;
  bool stored = false;
  std::optional<std::string> requester;
  bool requesterTrusted = false;
  bool userInitiated = false;
};

// The request may open a window at all: without a click or key press only
// the application's own documents open windows (the pop-up blocker).
bool mayOpenWindow(const NewWindowRequest& request);

// The host, carrying the request out in the main browser, may vouch for a
// disk address only when a document of the application asked.
bool mayVouchForRequest(const NewWindowRequest& request);

} // namespace brn::browser
