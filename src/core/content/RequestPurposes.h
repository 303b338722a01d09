#pragma once
// What the browser wants a pending packaged request for. The engine's request
// interceptor knows whether a request is a worker's script or a page's
// XMLHttpRequest / fetch, the scheme handler that answers it later does not:
// the interceptor notes the purpose per address and the handler takes it.
// Each note answers one request and counts for a short while only, so a note
// whose request never reached the handler (blocked, cancelled) goes stale.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace brn {

enum class RequestPurpose {
  Other,        // a document, frame, image, style sheet, classic script...
  DataRequest,  // XMLHttpRequest or fetch()
  WorkerScript, // the script a dedicated or shared worker starts with
};

class RequestPurposes {
public:
  explicit RequestPurposes(std::int64_t lifetimeMs = 2000) : lifetimeMs_(lifetimeMs) {}
  // Notes a request for `url` made at `nowMs` (any steady clock, in ms).
  void note(const std::string& url, RequestPurpose purpose, std::int64_t nowMs);
  // The purpose of the oldest live note for `url`, which is used up;
  // nothing when there is none (a request the interceptor never saw).
  std::optional<RequestPurpose> take(const std::string& url, std::int64_t nowMs);
  // Live and stale notes not yet taken or dropped.
  std::size_t size() const { return notes_.size(); }

private:
  struct Note {
    std::string url;
    RequestPurpose purpose;
    std::int64_t at;
  };
  void dropStale(std::int64_t nowMs);
  std::int64_t lifetimeMs_;
  std::deque<Note> notes_; // oldest first
};

} // namespace brn
