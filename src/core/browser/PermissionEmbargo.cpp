#include "browser/PermissionEmbargo.h"

namespace brn::browser {

bool PermissionEmbargo::embargoed(std::string_view origin, PermissionKind kind) const {
  const auto site = normalizedOrigin(origin);
  if (!site) return false;
  const auto it = FRefusals.find({*site, kind});
  return it != FRefusals.end() && it->second >= kRefusalsBeforeEmbargo;
}

void PermissionEmbargo::answered(std::string_view origin, PermissionKind kind, bool allowed) {
  const auto site = normalizedOrigin(origin);
  if (!site) return;
  if (allowed) FRefusals.erase({*site, kind});
  else ++FRefusals[{*site, kind}];
}

} // namespace brn::browser
