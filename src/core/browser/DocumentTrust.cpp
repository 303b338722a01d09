#include "browser/DocumentTrust.h"

namespace brn::browser {

void TrustedDiskAddresses::add(std::string address) {
  if (FCapacity == 0 || FSet.count(address)) return;
  if (FOrder.size() >= FCapacity) {
    FSet.erase(FOrder.front());
    FOrder.pop_front();
  }
  FSet.insert(address);
  FOrder.push_back(std::move(address));
}

bool TrustedDiskAddresses::contains(std::string_view address) const { return FSet.count(std::string(address)) > 0; }

namespace {

// The pages beside the program (app://appdir) have an origin of their own
// and no page API: they follow the general rule.
bool isDiskPage(AddressKind target, bool stored) { return target == AddressKind::Packaged && !stored; }

} // namespace

Verdict judgeMainNavigation(const MainNavigation& nav) {
  const bool byBrowser = nav.initiator.empty();
  if (isDiskPage(nav.target, nav.stored)) {
    if (nav.dropped) return Verdict::Refuse;
    if (nav.vouched) return Verdict::Allow;
    // Only a document of the application's own origin leads the main
    // browser to a disk page; the browser alone (a drop, a history entry
    // nobody vouched for, a load the host did for someone else) does not.
    if (!byBrowser && isApplicationOrigin(nav.initiator)) return Verdict::AllowAndTrust;
    return Verdict::Refuse;
  }
  if (nav.target == AddressKind::Packaged) {
    // Packaged pages are the application's whoever asks; a web page cannot
    // reach the scheme at all (the scheme handler refuses it), so only the
    // browser and the application's documents get here.
    return byBrowser || isApplicationOrigin(nav.initiator) ? Verdict::Allow : Verdict::Refuse;
  }
  // Anything else replaces the document only on the host's, the person's,
  // the application's or the document's own account: never a frame or a
  // pop-up of another origin steering the window (top.location,
  // opener.location, a named target).
  if (byBrowser || nav.initiatorTrusted || nav.initiatorIsCurrent) return Verdict::Allow;
  return Verdict::Refuse;
}

bool mayOpenWindow(const NewWindowRequest& request) { return request.userInitiated || request.requesterTrusted; }

bool mayVouchForRequest(const NewWindowRequest& request) {
  return request.requester && isApplicationOrigin(*request.requester);
}

} // namespace brn::browser
