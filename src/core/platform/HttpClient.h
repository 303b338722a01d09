#pragma once
// Plain HTTP GET requests for the page's downloads. One request at a time;
// the body is handed to a sink as it arrives, so large bodies go straight
// to disk.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn::platform {

// A transport failure (no connection, time-out, bad address); the message
// is the text the page is given.
class HttpError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct HttpResponse {
  long status = 0;
  std::string statusText;  // the reason phrase, e.g. "Not Found"
  std::string contentType; // the Content-Type header, empty when absent
};

// Receives the body in pieces; an exception it throws ends the request and
// is passed on to the caller unchanged.
using BodySink = std::function<void(std::string_view chunk)>;

class HttpClient {
public:
  virtual ~HttpClient() = default;
  // GET `url`. `timeoutMs` limits both connecting and the whole request;
  // 0 or less means no limit. Returns the final response after redirects;
  // throws HttpError for transport failures.
  virtual HttpResponse get(const std::string& url, int timeoutMs, const BodySink& sink) = 0;
};

// "HTTP 404: Not Found".
std::string httpStatusFailure(const HttpResponse& response);

// The standard reason phrase for a status code, for responses that carry
// none (HTTP/2); empty when unknown.
std::string standardReasonPhrase(long status);

} // namespace brn::platform
