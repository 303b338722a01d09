#include "browser/DownloadSources.h"

#include "browser/AppScheme.h"
#include "browser/RequestInitiators.h"

#include <QElapsedTimer>
#include <QWebEngineUrlRequestInfo>

namespace brn::host {

namespace {

// Long enough for a server to answer the request with its headers (a slower
// one makes the download foreign, which only asks more); bounded so that a
// page requesting without end cannot grow the record.
constexpr qint64 kLifetimeMs = 60000;
constexpr std::size_t kCapacity = 2048;
// Longer addresses (a large data: address) are not kept: unknown, foreign.
constexpr qsizetype kLongestAddress = 16384;

browser::RequestInitiators& Record() {
  static browser::RequestInitiators record(kLifetimeMs, kCapacity);
  return record;
}

qint64 NowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

std::string Key(const QUrl& url) {
  // The fragment never reaches the server nor the download.
  return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

void NoteRequestInitiator(const QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  if (url.toString(QUrl::FullyEncoded).size() > kLongestAddress) return;
  QString initiator = info.initiator().isEmpty() ? QString() : OriginOf(info.initiator());
  // A redirect without an initiator is not the host's own navigation: who
  // led there is not known.
  if (initiator.isEmpty() && info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect)
    initiator = QStringLiteral("null");
  Record().note(Key(url), initiator.toStdString(), NowMs());
}

DownloadSource SourceOfDownload(const QUrl& url, const QStringList& ownOrigins) {
  const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  if (url.scheme().compare(QLatin1String("blob"), Qt::CaseInsensitive) == 0) {
    const QString origin = QString::fromStdString(browser::blobOrigin(address));
    if (origin.isEmpty()) return {QStringLiteral("null"), false};
    return {origin, ownOrigins.contains(origin)};
  }
  const std::vector<std::string> initiators = Record().initiatorsOf(Key(url), NowMs());
  // The engine does not always show a download of a packaged address to the
  // interceptor; the scheme serves those to the application's pages only.
  const QString host = url.host().toLower();
  if (initiators.empty() && url.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 &&
      (host == QLatin1String(kContentHost) || host == QLatin1String(kPopupHost)))
    return {QStringLiteral("app://") + host, true};
  if (initiators.empty()) return {QStringLiteral("null"), false};
  // The least trusted of those who asked is charged.
  for (const std::string& initiator : initiators) {
    const QString origin = QString::fromStdString(initiator);
    if (!origin.isEmpty() && !ownOrigins.contains(origin)) return {origin, false};
  }
  for (const std::string& initiator : initiators)
    if (!initiator.empty()) return {QString::fromStdString(initiator), true};
  return {QString(), true};
}

} // namespace brn::host
