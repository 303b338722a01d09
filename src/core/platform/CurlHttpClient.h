#pragma once
// HttpClient on libcurl: http and https only, redirects followed (up to 5),
// no request headers of our own beyond a user agent. Each request has its
// own handles, so requests may run on several threads at once. libcurl is
// opened by the first request (CurlLibrary).
#include "platform/HttpClient.h"

namespace brn::platform {

class CurlHttpClient : public HttpClient {
public:
  HttpResponse get(const std::string& url, int timeoutMs, const BodySink& sink) override;
  HttpResponse get(const std::string& url, int timeoutMs, const BodySink& sink, std::stop_token stop) override;
};

} // namespace brn::platform
