#pragma once
// Plain HTTP GET requests for the page's downloads. The body is handed to a
// sink as it arrives, so large bodies go straight to disk.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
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

// The text of HttpError for a request ended by its stop token.
inline constexpr std::string_view kRequestStopped = "The request was stopped";

// Downloads run on worker threads: an implementation must take requests
// from several threads at once.
class HttpClient {
public:
  virtual ~HttpClient() = default;
  // GET `url`. `timeoutMs` limits both connecting and the whole request;
  // 0 or less means no limit. Returns the final response after redirects;
  // throws HttpError for transport failures.
  virtual HttpResponse get(const std::string& url, int timeoutMs, const BodySink& sink) = 0;
  // The same, ended soon after `stop` is requested with HttpError
  // (kRequestStopped). A client that cannot be stopped runs to the end.
  virtual HttpResponse get(const std::string& url, int timeoutMs, const BodySink& sink, std::stop_token stop) {
    (void)stop;
    return get(url, timeoutMs, sink);
  }
};

// "HTTP 404: Not Found".
std::string httpStatusFailure(const HttpResponse& response);

// The standard reason phrase for a status code, for responses that carry
// none (HTTP/2); empty when unknown.
std::string standardReasonPhrase(long status);

} // namespace brn::platform
