#pragma once
// The main browser as the page's browser commands drive it. While the browser
// is not created yet, readers give their "not there" values (empty texts,
// false flags, zoom 0) and setters do nothing; commands that need the browser
// (history moves, reload, stop) throw instead. Any method may throw
// (std::exception); the commands turn that into their failure reply.
#include <string>

namespace brn::platform {

class BrowserControl {
public:
  virtual ~BrowserControl() = default;

  // Starts loading the address. False when the browser is not there or does
  // not take the address.
  virtual bool navigate(const std::string& address) = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual void reload() = 0;
  // Reloads, fetching everything again instead of from the cache.
  virtual void reloadIgnoringCache() = 0;
  virtual void stop() = 0;

  // The document's address as the page knows it (packaged pages as file:///).
  virtual std::string currentAddress() = 0;
  virtual std::string documentTitle() = 0;
  virtual bool canGoBack() = 0;
  virtual bool canGoForward() = 0;

  virtual std::string userAgent() = 0;
  // For the requests that follow.
  virtual void setUserAgent(const std::string& userAgent) = 0;

  // 1.0 is 100 %; 0 while the browser is not there.
  virtual double zoomFactor() = 0;
  // Throws std::invalid_argument for a factor the browser cannot show.
  virtual void setZoomFactor(double factor) = 0;

  // The address the window started with (after a style restart, the one
  // given on its command line), as "home".
  virtual std::string startAddress() = 0;
  // The decimal separator of the user's number format ("." or "," ...).
  virtual std::string decimalSeparator() = 0;
};

} // namespace brn::platform
