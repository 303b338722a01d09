#pragma once
// A page that asks for a permission again and again after the person said
// no. As a browser embargoes a site after repeated refusals, the third
// refusal in a row of the same origin and kind (Block, or the question
// closed without a choice) makes further requests of that origin and kind
// refused without a question for the rest of the program's run. An Allow
// ends the row. Nothing of this is kept beyond the run: the application's
// own kept answers (PermissionRules) are a separate matter.
#include "browser/PermissionRules.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace brn::browser {

inline constexpr int kRefusalsBeforeEmbargo = 3;

class PermissionEmbargo {
public:
  // Whether requests of `origin` for `kind` are refused without asking.
  bool embargoed(std::string_view origin, PermissionKind kind) const;
  // The person's answer to a question of `origin` for `kind`: true Allow,
  // false Block or no choice.
  void answered(std::string_view origin, PermissionKind kind, bool allowed);

private:
  // Origins as written by normalizedOrigin; an origin that names no site
  // is refused before any question and never counted.
  std::map<std::pair<std::string, PermissionKind>, int> FRefusals;
};

} // namespace brn::browser
