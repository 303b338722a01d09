#include "platform/CurlLibrary.h"

#include "platform/HttpClient.h"

#include <dlfcn.h>

#include <type_traits>

#include <string>

namespace brn::platform {

namespace {

// The soname of the library's current interface (Debian's libcurl4).
constexpr char kLibrary[] = "libcurl.so.4";

CurlLibrary open() {
  // Kept open for the life of the process: transfers may run on any thread.
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw HttpError(std::string("The HTTP library ") + kLibrary + " cannot be loaded: " + (why ? why : "unknown reason"));
  }
  const auto find = [handle](auto& function, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) throw HttpError(std::string("The HTTP library ") + kLibrary + " lacks " + name);
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
  };
  CurlLibrary c{};
  find(c.global_init, "curl_global_init");
  find(c.easy_init, "curl_easy_init");
  find(c.easy_cleanup, "curl_easy_cleanup");
  find(c.easy_setopt, "curl_easy_setopt");
  find(c.easy_getinfo, "curl_easy_getinfo");
  find(c.easy_strerror, "curl_easy_strerror");
  find(c.multi_init, "curl_multi_init");
  find(c.multi_cleanup, "curl_multi_cleanup");
  find(c.multi_add_handle, "curl_multi_add_handle");
  find(c.multi_remove_handle, "curl_multi_remove_handle");
  find(c.multi_perform, "curl_multi_perform");
  find(c.multi_poll, "curl_multi_poll");
  find(c.multi_wakeup, "curl_multi_wakeup");
  find(c.multi_info_read, "curl_multi_info_read");
  find(c.multi_strerror, "curl_multi_strerror");
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpError("The HTTP library cannot start");
  return c;
}

} // namespace

const CurlLibrary& curlLibrary() {
  // A static whose initialiser throws is initialised again on the next call.
  static const CurlLibrary library = open();
  return library;
}

} // namespace brn::platform
