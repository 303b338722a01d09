/*
 * Keeps noted requests in the order they came and drops expired ones from the front before each
 * note or take, so callers must pass times that never run backwards.
 */
#include "content/RequestPurposes.h"

namespace brn {

void RequestPurposes::dropStale(std::int64_t nowMs) {
  while (!notes_.empty() && nowMs - notes_.front().at >= lifetimeMs_) notes_.pop_front();
}

void RequestPurposes::note(const std::string& url, RequestPurpose purpose, std::int64_t nowMs) {
  dropStale(nowMs);
  notes_.push_back({url, purpose, nowMs});
}

std::optional<RequestPurpose> RequestPurposes::take(const std::string& url, std::int64_t nowMs) {
  dropStale(nowMs);
  for (auto it = notes_.begin(); it != notes_.end(); ++it) {
    if (it->url != url) continue;
    const RequestPurpose purpose = it->purpose;
    notes_.erase(it);
    return purpose;
  }
  return std::nullopt;
}

} // namespace brn
