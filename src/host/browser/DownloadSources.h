#pragma once
// Who started a download. The engine hands a download over with its
// address and the page it happened in, not with the document or frame that
// asked for it, and a page's own address lags behind it on some engine
// versions; so the profile's request interceptor notes each request's
// initiator (NoteRequestInitiator), and a download is judged by who asked
// for its address (SourceOfDownload). A blob: address names its origin
// itself. Unknown means foreign.
#include <QString>
#include <QStringList>
#include <QUrl>

class QWebEngineUrlRequestInfo;

namespace brn::host {

// Called by the interceptor for every request, on the GUI thread.
void NoteRequestInitiator(const QWebEngineUrlRequestInfo& info);

struct DownloadSource {
  // The origin the download is charged to ("null" when nobody is known).
  QString origin;
  // True only when every document known to have asked for the address is
  // one of `ownOrigins` (or the host itself, which has no initiator).
  bool own = false;
};

DownloadSource SourceOfDownload(const QUrl& url, const QStringList& ownOrigins);

} // namespace brn::host
