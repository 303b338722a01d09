#pragma once
// libcurl, opened the first time a transfer needs it instead of at start:
// linked, the library and what it links in turn (TLS, LDAP, SSH, IDN and
// more, about twenty libraries) would be mapped, relocated and initialised
// by every start of the host, most of which never fetch anything.
#include <curl/curl.h>

namespace brn::platform {

struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_strerror) multi_strerror;
};

// libcurl opened and initialised, once for the process. Throws HttpError
// naming the library and the loader's reason when it cannot be opened (a
// later call tries again).
const CurlLibrary& curlLibrary();

} // namespace brn::platform
