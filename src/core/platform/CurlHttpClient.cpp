#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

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

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlHttpClient::CurlHttpClient() { globalInit(); }

HttpResponse CurlHttpClient::get(const std::string& url, int timeoutMs, const BodySink& sink) {
  // libcurl reads the address as a C string; a NUL would fetch a different one.
  if (url.find('\0') != std::string::npos) throw HttpError("Invalid URL: the address holds a NUL character");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw HttpError("Failed to create the HTTP client");
  CURL* h = curl.get();

  Transfer t;
  t.sink = &sink;
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Brennimar");
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kBufferSize);
  if (timeoutMs > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  const CURLcode rc = curl_easy_perform(h);
  if (t.sinkError) std::rethrow_exception(t.sinkError);
  if (rc != CURLE_OK) throw HttpError(errorText[0] ? errorText : curl_easy_strerror(rc));

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = status;
  if (t.response.statusText.empty()) t.response.statusText = standardReasonPhrase(status);
  const char* type = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) t.response.contentType = type;
  return t.response;
}

} // namespace brn::platform
