#pragma once
// HttpClient on libcurl: http and https only, redirects followed (up to 5),
// no request headers of our own beyond a user agent.
#include "platform/HttpClient.h"

namespace brn::platform {

class CurlHttpClient : public HttpClient {
public:
  CurlHttpClient();
  HttpResponse get(const std::string& url, int timeoutMs, const BodySink& sink) override;
};

} // namespace brn::platform
