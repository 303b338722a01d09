#pragma once
// Who asked for an address, as the profile's request interceptor saw it.
// A download reaches the host only once its response has arrived, with the
// address but without the document that started it; the interceptor saw
// that request (the navigation or the download's own fetch) with its
// initiator's origin. Entries live a short while and their number is
// bounded, so a page that requests without end cannot grow the record.
//
// An address asked for by several origins within the lifetime keeps them
// all: whoever reads the record can then prefer the least trusted one,
// so a page cannot borrow the application's trust by requesting the same
// address right after it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brn::browser {

class RequestInitiators {
public:
  RequestInitiators(std::int64_t lifetimeMs, std::size_t capacity);

  // `initiator` is the origin ("scheme://host[:port]"), empty for the
  // host's own navigations, "null" for an opaque one.
  void note(const std::string& url, const std::string& initiator, std::int64_t nowMs);

  // The origins recorded for `url` within the lifetime, oldest first;
  // empty when the address is unknown.
  std::vector<std::string> initiatorsOf(const std::string& url, std::int64_t nowMs) const;

  std::size_t size() const noexcept { return order_.size(); }

private:
  struct Entry {
    std::string url;
    std::string initiator;
    std::int64_t at;
  };
  void expire(std::int64_t nowMs);
  void dropOldest();

  std::int64_t lifetimeMs_;
  std::size_t capacity_;
  std::deque<Entry> order_;
  std::unordered_map<std::string, std::size_t> perUrl_; // entries per address
};

// The origin a blob: address carries ("blob:app://content/uuid" →
// "app://content"); empty when `url` is no blob: address or its inner
// origin is opaque ("blob:null/uuid").
std::string blobOrigin(std::string_view url);

} // namespace brn::browser
