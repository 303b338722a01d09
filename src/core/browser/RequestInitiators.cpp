#include "browser/RequestInitiators.h"

#include <algorithm>
#include <cctype>

namespace brn::browser {

RequestInitiators::RequestInitiators(std::int64_t lifetimeMs, std::size_t capacity)
    : lifetimeMs_(lifetimeMs), capacity_(std::max<std::size_t>(capacity, 1)) {}

void RequestInitiators::dropOldest() {
  const Entry& oldest = order_.front();
  if (auto it = perUrl_.find(oldest.url); it != perUrl_.end() && --it->second == 0) perUrl_.erase(it);
  order_.pop_front();
}

void RequestInitiators::expire(std::int64_t nowMs) {
  while (!order_.empty() && nowMs - order_.front().at >= lifetimeMs_) dropOldest();
}

void RequestInitiators::note(const std::string& url, const std::string& initiator, std::int64_t nowMs) {
  expire(nowMs);
  // The same address asked for again by the same origin: one entry, renewed.
  const auto same = perUrl_.count(url) == 0 ? order_.end()
                                             : std::find_if(order_.begin(), order_.end(), [&](const Entry& e) {
                                                 return e.url == url && e.initiator == initiator;
                                               });
  if (same != order_.end()) {
    order_.erase(same);
    if (auto it = perUrl_.find(url); it != perUrl_.end() && --it->second == 0) perUrl_.erase(it);
  }
  while (order_.size() >= capacity_) dropOldest();
  order_.push_back({url, initiator, nowMs});
  ++perUrl_[url];
}

std::vector<std::string> RequestInitiators::initiatorsOf(const std::string& url, std::int64_t nowMs) const {
  std::vector<std::string> found;
  if (!perUrl_.count(url)) return found;
  for (const Entry& e : order_)
    if (e.url == url && nowMs - e.at < lifetimeMs_) found.push_back(e.initiator);
  return found;
}

std::string blobOrigin(std::string_view url) {
  constexpr std::string_view kBlob = "blob:";
  if (url.size() <= kBlob.size()) return {};
  for (std::size_t i = 0; i < kBlob.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kBlob[i]) return {};
  const std::string_view inner = url.substr(kBlob.size());
  const std::size_t scheme = inner.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  for (std::size_t i = 0; i < scheme; ++i) {
    const unsigned char c = static_cast<unsigned char>(inner[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  // The authority ends at the first "/", "?" or "#"; a user part ("@") has
  // no place in an origin and makes the address unreadable here.
  const std::size_t start = scheme + 3;
  const std::size_t end = inner.find_first_of("/?#", start);
  const std::string_view authority = inner.substr(start, end == std::string_view::npos ? inner.npos : end - start);
  if (authority.empty() || authority.find('@') != std::string_view::npos ||
      authority.find_first_of(" \t\r\n\\") != std::string_view::npos)
    return {};
  std::string origin;
  for (char c : inner.substr(0, start + authority.size()))
    origin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return origin;
}

} // namespace brn::browser
