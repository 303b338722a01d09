#pragma once
// The main browser behind the page's browser commands
// (platform::BrowserControl). Pop-up windows are not touched.
#include "platform/BrowserControl.h"

namespace brn::host {

class TfrmMain;

class TBrowserControl : public platform::BrowserControl {
public:
  explicit TBrowserControl(TfrmMain& window) : W(window) {}

  bool navigate(const std::string& address) override;
  void goBack() override;
  void goForward() override;
  void reload() override;
  void reloadIgnoringCache() override;
  void stop() override;
  std::string currentAddress() override;
  std::string documentTitle() override;
  bool canGoBack() override;
  bool canGoForward() override;
  // The engine keeps one user agent per profile: setting it also applies
  // to the pop-up windows that share the main browser's profile.
  std::string userAgent() override;
  void setUserAgent(const std::string& userAgent) override;
  double zoomFactor() override;
  void setZoomFactor(double factor) override;
  std::string startAddress() override;
  std::string decimalSeparator() override;

  // The range of zoom factors the engine shows; others it would ignore.
  static constexpr double kMinZoom = 0.25;
  static constexpr double kMaxZoom = 5.0;

private:
  TfrmMain& W;
};

} // namespace brn::host
