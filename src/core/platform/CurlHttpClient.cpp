#include "platform/CurlHttpClient.h"

#include "platform/CurlLibrary.h"

#include <exception>
#include <memory>
#include <stop_token>
#include <string>

namespace brn::platform {

namespace {

// Large writes keep the per-chunk cost (and system calls) low on fast links.
constexpr long kBufferSize = 512 * 1024;
constexpr long kMaxRedirects = 5;

struct Transfer {
  const BodySink* sink = nullptr;
  std::exception_ptr sinkError;
  HttpResponse response;
};

// Each status line starts a new response (redirects, 100 Continue); the
// last one is the answer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // "HTTP/1.1 404 Not Found": the reason follows the second space.
    const auto s1 = line.find(' ');
    const auto s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
    t->response.statusText = s2 == std::string_view::npos ? std::string() : std::string(line.substr(s2 + 1));
  }
  return n;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  try {
    (*t->sink)(std::string_view(data, n));
  } catch (...) {
    t->sinkError = std::current_exception();
    return 0; // ends the transfer with CURLE_WRITE_ERROR
  }
  return n;
}

// The transfer runs on a multi handle of its own so that a stop request
// can wake it at once; the easy interface would notice only at its next
// progress call, up to a second later on a stalled connection.
CURLcode performUntilStopped(const CurlLibrary& c, CURL* easy, const std::stop_token& stop) {
  std::unique_ptr<CURLM, decltype(c.multi_cleanup)> multi(c.multi_init(), c.multi_cleanup);
  if (!multi) throw HttpError("Failed to create the HTTP client");
  CURLM* m = multi.get();
  if (c.multi_add_handle(m, easy) != CURLM_OK) throw HttpError("Failed to create the HTTP client");
  struct Detach {
    const CurlLibrary& c;
    CURLM* m;
    CURL* easy;
    ~Detach() { c.multi_remove_handle(m, easy); }
  } detach{c, m, easy};
  // Gone before the handles are (it waits for a wake-up in progress).
  const std::stop_callback wake(stop, [&c, m] { c.multi_wakeup(m); });

  for (;;) {
    int running = 0;
    CURLMcode mc = c.multi_perform(m, &running);
    if (mc != CURLM_OK) throw HttpError(c.multi_strerror(mc));
    if (running == 0) break;
    if (stop.stop_requested()) throw HttpError(std::string(kRequestStopped));
    mc = c.multi_poll(m, nullptr, 0, 1000, nullptr);
    if (mc != CURLM_OK) throw HttpError(c.multi_strerror(mc));
  }
  int queued = 0;
  while (const CURLMsg* msg = c.multi_info_read(m, &queued))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
  throw HttpError("The request ended without a result");
}

} // namespace

HttpResponse CurlHttpClient::get(const std::string& url, int timeoutMs, const BodySink& sink) {
  return get(url, timeoutMs, sink, std::stop_token());
}

HttpResponse CurlHttpClient::get(const std::string& url, int timeoutMs, const BodySink& sink, std::stop_token stop) {
  // libcurl reads the address as a C string; a NUL would fetch a different one.
  if (url.find('\0') != std::string::npos) throw HttpError("Invalid URL: the address holds a NUL character");

  const CurlLibrary& c = curlLibrary();
  std::unique_ptr<CURL, decltype(c.easy_cleanup)> curl(c.easy_init(), c.easy_cleanup);
  if (!curl) throw HttpError("Failed to create the HTTP client");
  CURL* h = curl.get();

  Transfer t;
  t.sink = &sink;
  char errorText[CURL_ERROR_SIZE] = {};

  c.easy_setopt(h, CURLOPT_URL, url.c_str());
  c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  c.easy_setopt(h, CURLOPT_USERAGENT, "Brennimar");
  c.easy_setopt(h, CURLOPT_BUFFERSIZE, kBufferSize);
  if (timeoutMs > 0) {
    c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    c.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  }
  c.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  c.easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  c.easy_setopt(h, CURLOPT_HEADERDATA, &t);
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &t);

  const CURLcode rc = performUntilStopped(c, h, stop);
  if (t.sinkError) std::rethrow_exception(t.sinkError);
  if (rc != CURLE_OK) throw HttpError(errorText[0] ? errorText : c.easy_strerror(rc));

  long status = 0;
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = status;
  if (t.response.statusText.empty()) t.response.statusText = standardReasonPhrase(status);
  const char* type = nullptr;
  if (c.easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) t.response.contentType = type;
  return t.response;
}

} // namespace brn::platform
