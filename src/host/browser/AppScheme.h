#pragma once
// The custom "app" scheme that stands for the packaged "file:///" addresses.
// app://content/<rest> is answered from the in-memory store exactly as
// "file:///<rest>" would be; app://appdir/<path> serves the files beside the
// executable from disk. A request interceptor turns file:/// requests and
// navigations into app://content/ ones.
#include "browser/NavigationRules.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

namespace brn {
class MemoryFileStore;
}

namespace brn::host {

inline constexpr char kAppScheme[] = "app";
inline constexpr char kContentHost[] = "content";
// The fixed virtual host that maps to the executable's folder.
inline constexpr char kAppFolderHost[] = "appdir";
// Packaged content for pop-up windows: the same store, the pop-up serving
// rules (no disk fallback), and an origin of its own, so a pop-up's page
// cannot reach into the main window's page or its native API.
inline constexpr char kPopupHost[] = "popup";
// Where a refused top-level navigation is sent: the scheme handler aborts
// it, and an aborted navigation leaves the document as it was (a blocked
// one would put the engine's error page in its place).
inline constexpr char kRefusedHost[] = "refused";
QUrl RefusedNavigationUrl();
bool IsRefusedNavigationUrl(const QUrl& url);

// Registers the scheme (Secure, CorsEnabled, LocalAccessAllowed). Must run
// before the application object is created.
void RegisterAppScheme();

// "file:///<rest>" → app://content/<rest>; any other address unchanged.
QUrl ToBrowserUrl(const QString& address);
// The address a navigation is known by: "file:///<rest>" as the
// app://content/<rest> it is mapped to, without the fragment.
QString NavigationKey(const QUrl& url);
// app://content/<rest> → "file:///<rest>" (escapes and query kept as sent).
QString FileUriForContentUrl(const QUrl& url);
// True for a request the application's own pages or the host started
// (an empty initiator or app://content).
bool IsLocalInitiator(const QUrl& initiator);
// True for a request a page beside the program (app://appdir) started; such
// a page reaches app://appdir only: no packaged content, no disk, no page API.
bool IsAppFolderInitiator(const QUrl& initiator);
// True for a request a pop-up's packaged page started (app://popup); such
// a page reaches app://popup only.
bool IsPopupInitiator(const QUrl& initiator);
// The address a pop-up window loads for a requested one: packaged
// addresses (app://content/<rest>, "file:///<rest>") become
// app://popup/<rest>; any other address is kept.
QUrl PopupUrlFor(const QUrl& requested);
// True for an app://content address that the host itself redirected a
// file:/// request to (the engine follows it as a redirect).
bool IsHostMappedAddress(const QUrl& url);
// True for an app://content address of a file the program carries in its
// store (not one on disk behind it). A page's script navigating to its own
// pages, reloads included, is reported as a redirect too; those stay allowed.
bool IsStoredContentAddress(const QUrl& url);
// What an address reaches, for the navigation rules.
browser::AddressKind KindOf(const QUrl& url);
// "scheme://host[:port]" as a page's location.origin reads; "null" when opaque.
QString OriginOf(const QUrl& url);

class TAppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  TAppSchemeHandler(const MemoryFileStore* store, QString appFolder, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;
  // Called for every packaged request (the navigation's request counter).
  std::function<void()> onContentRequest;

private:
  void serveContent(QWebEngineUrlRequestJob* job, bool forPopup);
  void serveAppFolder(QWebEngineUrlRequestJob* job);
  const MemoryFileStore* store_;
  QString appFolder_;
};

class TFileUrlInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

} // namespace brn::host
