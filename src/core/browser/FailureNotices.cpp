#include "browser/FailureNotices.h"

namespace brn::browser {

bool FailureNotices::show(std::string_view page) {
  auto it = FPages.find(page);
  if (it == FPages.end()) it = FPages.emplace(std::string(page), Count{}).first;
  Count& c = it->second;
  if (c.onScreen || c.shown >= kNoticesPerPage) return false;
  ++c.shown;
  c.onScreen = true;
  return true;
}

void FailureNotices::closed(std::string_view page) {
  const auto it = FPages.find(page);
  if (it != FPages.end()) it->second.onScreen = false;
}

} // namespace brn::browser
