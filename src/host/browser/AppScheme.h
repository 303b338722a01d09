#pragma once
// The custom "app" scheme that stands for the packaged "file:///" addresses.
// app://content/<rest> is answered from the in-memory store exactly as
// "file:///<rest>" would be; app://appdir/<path> serves the files beside the
// executable from disk. A request interceptor turns file:/// requests and
// navigations into app://content/ ones.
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

// Registers the scheme (Secure, CorsEnabled, LocalAccessAllowed). Must run
// before the application object is created.
void RegisterAppScheme();

// "file:///<rest>" → app://content/<rest>; any other address unchanged.
QUrl ToBrowserUrl(const QString& address);
// app://content/<rest> → "file:///<rest>" (escapes and query kept as sent).
QString FileUriForContentUrl(const QUrl& url);
// True for a request the application's own pages or the host started
// (an empty initiator, app://content or app://appdir).
bool IsLocalInitiator(const QUrl& initiator);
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
  void serveContent(QWebEngineUrlRequestJob* job);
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
