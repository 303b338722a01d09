#include "browser/AppScheme.h"

#include "content/MemoryFileStore.h"
#include "content/MimeTypes.h"
#include "content/ResourceServer.h"
#include "common/HostLog.h"

#include <QBuffer>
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

bool IsLocalInitiator(const QUrl& initiator) {
  // The host's own navigations (start page, history, reload) have none.
  if (initiator.isEmpty()) return true;
  if (initiator.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) != 0) return false;
  const QString host = initiator.host().toLower();
  return host == QLatin1String(kContentHost) || host == QLatin1String(kAppFolderHost);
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
    : QWebEngineUrlSchemeHandler(parent), store_(store), appFolder_(std::move(appFolder)) {}

void TAppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // Packaged files and the disk behind them are for the application's own
  // pages and the host; a request started by any other origin (a web page
  // the window was led to, or a frame of one) is denied.
  const QString host = job->requestUrl().host().toLower();
  const bool popupToPopup = IsPopupInitiator(job->initiator()) && host == QLatin1String(kPopupHost);
  if (!IsLocalInitiator(job->initiator()) && !popupToPopup) {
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
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(answer.body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(mediaType, buffer);
    return;
  }
  case 404:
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
  const QUrl url = info.requestUrl();
  const QString scheme = url.scheme().toLower();
  if (IsPopupInitiator(info.initiator())) {
    // A pop-up's packaged page: its file:/// references are packaged
    // addresses of the pop-up origin; nothing else of the scheme is reachable.
    if (scheme == QLatin1String("file") && url.toString(QUrl::FullyEncoded).startsWith(QLatin1String("file:///"))) {
      info.redirect(PopupUrlFor(url));
      return;
    }
    if (scheme == QLatin1String("file") ||
        (scheme == QLatin1String(kAppScheme) && url.host().toLower() != QLatin1String(kPopupHost))) {
      DebugOutput(QStringLiteral("Request denied to ") + info.initiator().toString() + QStringLiteral(": ") +
                  url.toString());
      info.block(true);
    }
    return;
  }
  if ((scheme == QLatin1String("file") || scheme == QLatin1String(kAppScheme)) &&
      !IsLocalInitiator(info.initiator())) {
    DebugOutput(QStringLiteral("Request denied to ") + info.initiator().toString() + QStringLiteral(": ") +
                url.toString());
    info.block(true);
    return;
  }
  if (scheme != QLatin1String("file")) return;
  const QString address = url.toString(QUrl::FullyEncoded);
  if (address.startsWith(QLatin1String("file:///"))) info.redirect(ToBrowserUrl(address));
}

} // namespace brn::host
