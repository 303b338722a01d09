#include "browser/AppScheme.h"

#include "browser/DownloadSources.h"
#include "browser/MainPageGuard.h"
#include "browser/PageScripts.h"
#include "browser/RequesterProbe.h"
#include "content/DirectivePrologue.h"
#include "content/MemoryFileStore.h"
#include "content/MimeTypes.h"
#include "content/RequestPurposes.h"
#include "content/ResourceServer.h"
#include "common/HostLog.h"
#include "dev/DevelopmentTerminal.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace brn::host {

void RegisterAppScheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Not registered as a local scheme: the engine would then keep the
  // application's pages from loading or framing web pages. Who may reach
  // the scheme is decided per request instead (IsLocalInitiator).
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl ToBrowserUrl(const QString& address) {
  static const QString prefix = QStringLiteral("file:///");
  if (address.startsWith(prefix))
    return QUrl(QStringLiteral("app://content/") + address.mid(prefix.size()), QUrl::TolerantMode);
  return QUrl(address, QUrl::TolerantMode);
}

QString NavigationKey(const QUrl& url) {
  QUrl key = url;
  if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
    key = ToBrowserUrl(url.toString(QUrl::FullyEncoded));
  return key.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QString FileUriForContentUrl(const QUrl& url) {
  QString path = url.path(QUrl::FullyEncoded);
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  QString uri = QStringLiteral("file:///") + path;
  if (url.hasQuery()) uri += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
  return uri;
}

QString OriginOf(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (url.host().isEmpty() || scheme.isEmpty()) return QStringLiteral("null");
  QString host = url.host(QUrl::FullyEncoded).toLower();
  if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
  QString origin = scheme + QStringLiteral("://") + host;
  const int port = url.port();
  const bool defaultPort = (scheme == QLatin1String("http") && port == 80) ||
                           (scheme == QLatin1String("https") && port == 443);
  if (port >= 0 && !defaultPort) origin += QLatin1Char(':') + QString::number(port);
  return origin;
}

QUrl RefusedNavigationUrl() { return QUrl(QStringLiteral("app://") + QLatin1String(kRefusedHost) + QLatin1Char('/')); }

bool IsRefusedNavigationUrl(const QUrl& url) {
  return url.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 &&
         url.host().toLower() == QLatin1String(kRefusedHost);
}

bool IsLocalInitiator(const QUrl& initiator) {
  // The host's own navigations (start page, history, reload) have none.
  if (initiator.isEmpty()) return true;
  // Only the application's own pages: a page beside the program
  // (app://appdir) reaches its own folder and nothing else.
  return initiator.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 &&
         initiator.host().toLower() == QLatin1String(kContentHost);
}

namespace {
// The app://content addresses the interceptor redirected file:/// requests
// to, with when it did: the engine follows such a redirect at once, so an
// entry counts for a short while only (a web server's later redirect to the
// same address is not the host's). The interceptor and the pages' checks
// both run on the GUI thread.
constexpr qint64 kMappingLifetimeMs = 2000;

QHash<QString, qint64>& HostMapped() {
  static QHash<QString, qint64> mapped;
  return mapped;
}

// The store the scheme handler serves from (one per program).
const MemoryFileStore*& ContentStore() {
  static const MemoryFileStore* store = nullptr;
  return store;
}

qint64 NowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

// What the pending packaged requests are for, as the interceptor saw them;
// the scheme handler, on the same thread, takes each as it answers.
RequestPurposes& PendingPurposes() {
  static RequestPurposes purposes(kMappingLifetimeMs);
  return purposes;
}

RequestPurpose PurposeOf(QWebEngineUrlRequestInfo::ResourceType type) {
  switch (type) {
  case QWebEngineUrlRequestInfo::ResourceTypeXhr: // XMLHttpRequest and fetch()
    return RequestPurpose::DataRequest;
  case QWebEngineUrlRequestInfo::ResourceTypeWorker:
  case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    return RequestPurpose::WorkerScript;
  default:
    return RequestPurpose::Other;
  }
}

// The answer to XMLHttpRequest for a packaged file that is not there: the
// engine lets a scheme handler send no status, so the fetch wrapper every
// page and worker gets reads an empty answer of this type as 404. The
// wrapper marks the requests it can read so with the header.
constexpr char kNotFoundMediaType[] = "application/x-brennimar-not-found";
constexpr char kReadsNotFoundHeader[] = "x-brennimar-reads-not-found";

bool ReadsNotFoundAnswer(const QWebEngineUrlRequestJob* job) {
  const auto headers = job->requestHeaders();
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    if (it.key().toLower() == kReadsNotFoundHeader) return true;
  return false;
}

// A worker's script gets the fetch wrapper first: workers run no page scripts.
QByteArray WithFetchWrapper(const std::string& script) {
  static const std::string wrapper = pagescripts::kFetchWrapper;
  return QByteArray::fromStdString(insertAfterDirectivePrologue(script, wrapper));
}

void ReplyWith(QWebEngineUrlRequestJob* job, const QByteArray& mediaType, const QByteArray& body) {
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(mediaType, buffer);
}
} // namespace

bool IsHostMappedAddress(const QUrl& url) {
  const auto it = HostMapped().constFind(url.toString(QUrl::FullyEncoded));
  return it != HostMapped().constEnd() && NowMs() - it.value() < kMappingLifetimeMs;
}

bool IsStoredContentAddress(const QUrl& url) {
  if (url.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) != 0 ||
      url.host().toLower() != QLatin1String(kContentHost))
    return false;
  const QByteArray uri = FileUriForContentUrl(url).toUtf8();
  return isStoredAddress(std::string_view(uri.constData(), size_t(uri.size())), ContentStore());
}

bool IsAppFolderInitiator(const QUrl& initiator) {
  return initiator.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 &&
         initiator.host().toLower() == QLatin1String(kAppFolderHost);
}

browser::AddressKind KindOf(const QUrl& url) {
  const QByteArray scheme = url.scheme().toUtf8();
  const QByteArray host = url.host().toUtf8();
  return browser::classifyAddress(std::string_view(scheme.constData(), size_t(scheme.size())),
                                  std::string_view(host.constData(), size_t(host.size())));
}

bool IsPopupInitiator(const QUrl& initiator) {
  return initiator.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 &&
         initiator.host().toLower() == QLatin1String(kPopupHost);
}

QUrl PopupUrlFor(const QUrl& requested) {
  const QString scheme = requested.scheme().toLower();
  QUrl url = requested;
  if (scheme == QLatin1String("file") && requested.toString(QUrl::FullyEncoded).startsWith(QLatin1String("file:///"))) {
    url = ToBrowserUrl(requested.toString(QUrl::FullyEncoded));
  } else if (scheme != QLatin1String(kAppScheme) || requested.host().toLower() != QLatin1String(kContentHost)) {
    return requested;
  }
  url.setHost(QString::fromLatin1(kPopupHost));
  return url;
}

TAppSchemeHandler::TAppSchemeHandler(const MemoryFileStore* store, QString appFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), store_(store), appFolder_(std::move(appFolder)) {
  ContentStore() = store;
}

void TAppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (IsRefusedNavigationUrl(job->requestUrl())) {
    job->fail(QWebEngineUrlRequestJob::RequestAborted);
    return;
  }
  // Packaged files and the disk behind them are for the application's own
  // pages and the host; a request started by any other origin (a web page
  // the window was led to, or a frame of one) is denied.
  const QString host = job->requestUrl().host().toLower();
  const bool popupToPopup = IsPopupInitiator(job->initiator()) && host == QLatin1String(kPopupHost);
  const bool appFolderToItself = IsAppFolderInitiator(job->initiator()) && host == QLatin1String(kAppFolderHost);
  if (!IsLocalInitiator(job->initiator()) && !popupToPopup && !appFolderToItself) {
    DebugOutput(QStringLiteral("Request denied to ") + job->initiator().toString() + QStringLiteral(": ") +
                job->requestUrl().toString());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (host == QLatin1String(kContentHost)) serveContent(job, false);
  else if (host == QLatin1String(kPopupHost)) serveContent(job, true);
  else if (host == QLatin1String(kAppFolderHost)) serveAppFolder(job);
  else job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void TAppSchemeHandler::serveContent(QWebEngineUrlRequestJob* job, bool forPopup) {
  if (onContentRequest && !forPopup) onContentRequest();
  // What the interceptor saw the request as; it never sees a shared worker's
  // loads, which come without a note. Pop-ups' requests are answered plainly.
  const std::optional<RequestPurpose> purpose =
      forPopup ? RequestPurpose::Other
               : PendingPurposes().take(job->requestUrl().toString(QUrl::FullyEncoded).toStdString(), NowMs());
  const QByteArray uri = FileUriForContentUrl(job->requestUrl()).toUtf8();
  const ResourceAnswer answer =
      answerResourceRequest(std::string_view(uri.constData(), size_t(uri.size())), store_, forPopup);
  switch (answer.status) {
  case 200: {
    const QByteArray mediaType = QByteArray::fromStdString(answer.mediaType);
    if (!answer.diskPath.empty()) {
      auto* file = new QFile(QString::fromStdString(answer.diskPath), job);
      if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
      }
      job->reply(mediaType, file);
      return;
    }
    // A worker's script gets the fetch wrapper; so does a script loaded
    // around the interceptor (harmless elsewhere: the wrapper installs once).
    if ((!purpose || *purpose == RequestPurpose::WorkerScript) && mediaType.contains("javascript")) {
      ReplyWith(job, mediaType, WithFetchWrapper(answer.body));
      return;
    }
    ReplyWith(job, mediaType, QByteArray::fromStdString(answer.body));
    return;
  }
  case 404:
    NoteNotFound(QString::fromUtf8(uri)); // a development run says why
    // XMLHttpRequest and fetch() get a 404 as from a web server; a missing
    // image, script or frame stays a failed load (its element's onerror).
    if (!forPopup && ReadsNotFoundAnswer(job)) {
      ReplyWith(job, kNotFoundMediaType, {});
      return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  case 500:
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  default:
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
}

void TAppSchemeHandler::serveAppFolder(QWebEngineUrlRequestJob* job) {
  // Only what lies below the executable's folder is reachable.
  const QString root = QDir(appFolder_).canonicalPath();
  const QString relative = job->requestUrl().path(QUrl::FullyDecoded);
  const QFileInfo info(QDir(root).filePath(relative.startsWith(QLatin1Char('/')) ? relative.mid(1) : relative));
  const QString path = info.canonicalFilePath();
  if (root.isEmpty() || path.isEmpty() || !info.isFile() ||
      !(path.startsWith(root + QLatin1Char('/')))) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* file = new QFile(path, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  job->reply(QByteArray::fromStdString(mediaTypeFor(info.fileName().toStdString())), file);
}

void TFileUrlInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  // Downloads are judged by who asked for their address.
  NoteRequestInitiator(info);
  // A new window's first navigation tells who asked for the window.
  if (TakeExpectedNavigation(info) || IsRefusedNavigationUrl(info.requestUrl())) return;
  // Which top-level documents the main browser may get, by who led there.
  if (TMainPageGuard* guard = TMainPageGuard::active()) {
    guard->judgeMainFrame(info);
    if (info.changed()) return;
  }
  const QUrl url = info.requestUrl();
  const QString scheme = url.scheme().toLower();
  const browser::AddressKind kind = KindOf(url);
  const auto deny = [&info, &url] {
    DebugOutput(QStringLiteral("Request denied to ") + info.initiator().toString() + QStringLiteral(": ") +
                url.toString());
    info.block(true);
  };
  // A redirect carries no initiator of its own, so a web server could lead
  // a browser of the program from its page to disk addresses or engine
  // pages; only the host's own file:/// mapping below redirects there.
  if (info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect && !browser::mayRedirectTo(kind) &&
      !IsHostMappedAddress(url) && !IsStoredContentAddress(url)) {
    deny();
    return;
  }
  if (IsPopupInitiator(info.initiator())) {
    // A pop-up's packaged page: its file:/// references are packaged
    // addresses of the pop-up origin; nothing else of the scheme is reachable.
    if (scheme == QLatin1String("file") && url.toString(QUrl::FullyEncoded).startsWith(QLatin1String("file:///"))) {
      info.redirect(PopupUrlFor(url));
      return;
    }
    if (scheme == QLatin1String("file") ||
        (scheme == QLatin1String(kAppScheme) && url.host().toLower() != QLatin1String(kPopupHost)))
      deny();
    return;
  }
  if (IsAppFolderInitiator(info.initiator()) && kind == browser::AddressKind::AppFolder) return;
  if ((scheme == QLatin1String("file") || scheme == QLatin1String(kAppScheme)) &&
      !IsLocalInitiator(info.initiator())) {
    deny();
    return;
  }
  if (scheme != QLatin1String("file")) {
    if (scheme == QLatin1String(kAppScheme) && url.host().toLower() == QLatin1String(kContentHost)) {
      PendingPurposes().note(url.toString(QUrl::FullyEncoded).toStdString(), PurposeOf(info.resourceType()), NowMs());
    }
    return;
  }
  const QString address = url.toString(QUrl::FullyEncoded);
  if (!address.startsWith(QLatin1String("file:///"))) return;
  const QUrl mapped = ToBrowserUrl(address);
  // The engine follows this as a redirect: it is the host's own.
  const qint64 now = NowMs();
  HostMapped().removeIf([now](const auto& entry) { return now - entry.value() >= kMappingLifetimeMs; });
  HostMapped().insert(mapped.toString(QUrl::FullyEncoded), now);
  info.redirect(mapped);
}

} // namespace brn::host
