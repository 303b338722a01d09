#include "browser/MainPageGuard.h"

#include "browser/AppScheme.h"
#include "common/HostLog.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>

namespace brn::host {

namespace {

TMainPageGuard*& ActiveGuard() {
  static TMainPageGuard* guard = nullptr;
  return guard;
}

// How long a drop or the window's navigation request counts: the browser
// opens a dropped address, and requests a navigation's address, at once.
constexpr qint64 kMomentMs = 3000;

QByteArray Utf8(const QString& s) { return s.toUtf8(); }

// Addresses seen a moment ago: noted with the time, the stale ones dropped.
void NoteNow(QHash<QString, qint64>& seen, const QString& key, qint64 now) {
  seen.removeIf([now](const auto& entry) { return now - entry.value() >= kMomentMs; });
  seen.insert(key, now);
}

bool SeenJustNow(const QHash<QString, qint64>& seen, const QString& key, qint64 now) {
  const auto it = seen.constFind(key);
  return it != seen.constEnd() && now - it.value() < kMomentMs;
}

} // namespace

TMainPageGuard::TMainPageGuard(QWebEnginePage* page, QStringList trustedOrigins)
    : QObject(page), FTrustedOrigins(std::move(trustedOrigins)) {
  FClock.start();
  ActiveGuard() = this;
  // The engine asks nothing before a navigation to a blank page that a
  // page of another origin started (a pop-up blanking its opener, to write
  // into it under the application's caption): once it shows, the window
  // gets its document back.
  connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl& url) {
    if (KindOf(url) != browser::AddressKind::Blank) {
      FVouchedBlank = 0;
      FLastDocument = url;
      return;
    }
    if (FVouchedBlank > 0 || !FLastDocument.isValid()) return;
    DebugOutput(QStringLiteral("Navigation refused: a blank page nobody of the application asked for; back to ") +
                FLastDocument.toString(QUrl::FullyEncoded));
    QTimer::singleShot(0, this, [this, page] { LoadAsApplication(page, FLastDocument); });
  });
}

TMainPageGuard::~TMainPageGuard() {
  if (ActiveGuard() == this) ActiveGuard() = nullptr;
}

TMainPageGuard* TMainPageGuard::active() { return ActiveGuard(); }

TMainPageGuard* TMainPageGuard::of(const QWebEnginePage* page) {
  return page ? page->findChild<TMainPageGuard*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TMainPageGuard::vouchFor(const QUrl& url) {
  if (KindOf(url) == browser::AddressKind::Blank) {
    ++FVouchedBlank;
    return;
  }
  FTrusted.add(NavigationKey(url).toStdString());
}

bool TMainPageGuard::isVouched(const QUrl& url) const {
  const QByteArray key = Utf8(NavigationKey(url));
  return FTrusted.contains(std::string_view(key.constData(), size_t(key.size())));
}

void TMainPageGuard::noteDropped(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) NoteNow(FDropped, NavigationKey(url), FClock.elapsed());
}

bool TMainPageGuard::isDropped(const QString& key) const {
  return SeenJustNow(FDropped, key, FClock.elapsed());
}

bool TMainPageGuard::acceptMainFrame(const QUrl& url, bool redirect) {
  const browser::AddressKind kind = KindOf(url);
  // Only a navigation of the window comes here (a download does not): the
  // interceptor judges the steering of the window for these alone.
  const QString key = NavigationKey(url);
  NoteNow(FNavigations, key, FClock.elapsed());
  if (redirect) return true;
  // A blank top document is one a page of another origin can write into
  // under the application's caption (a pop-up blanking its opener).
  if (kind == browser::AddressKind::Blank) {
    if (FVouchedBlank > 0) return true;
    DebugOutput(QStringLiteral("Navigation refused: a blank page replaces the window's document only for the host"));
    return false;
  }
  if (kind == browser::AddressKind::Packaged && isDropped(key) && !IsStoredContentAddress(QUrl(key))) {
    DebugOutput(QStringLiteral("Navigation refused: a dropped disk page is not the application's: ") + key);
    return false;
  }
  return true;
}

void TMainPageGuard::judgeMainFrame(QWebEngineUrlRequestInfo& info) {
  if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
  const QUrl url = info.requestUrl();
  const QString key = NavigationKey(url);
  const QUrl target(key);
  const QString initiator = info.initiator().isEmpty() ? QString() : OriginOf(info.initiator());
  const QByteArray initiatorText = Utf8(initiator);
  browser::MainNavigation nav;
  nav.target = KindOf(target);
  nav.stored = IsStoredContentAddress(target);
  nav.initiator = std::string_view(initiatorText.constData(), size_t(initiatorText.size()));
  nav.initiatorTrusted = !initiator.isEmpty() && FTrustedOrigins.contains(initiator);
  // The document the requesting browser shows (or has been told to load):
  // the engine's own record, which never lags the page.
  nav.initiatorIsCurrent = !initiator.isEmpty() && initiator == OriginOf(info.firstPartyUrl());
  nav.vouched = isVouched(target);
  nav.dropped = isDropped(key);
  // A download is a top-level request too (started from any frame); it
  // does not replace the document, and downloads have rules of their own.
  const bool ofTheWindow = SeenJustNow(FNavigations, key, FClock.elapsed());
  if (!ofTheWindow && !(nav.target == browser::AddressKind::Packaged && !nav.stored)) return;
  switch (browser::judgeMainNavigation(nav)) {
  case browser::Verdict::Refuse:
    DebugOutput(QStringLiteral("Navigation refused for ") + (initiator.isEmpty() ? QStringLiteral("the browser") : initiator) +
                QStringLiteral(": ") + key);
    info.redirect(RefusedNavigationUrl());
    return;
  case browser::Verdict::AllowAndTrust:
    FTrusted.add(key.toStdString());
    break;
  case browser::Verdict::Allow:
    break;
  }
}

void LoadAsApplication(QWebEnginePage* page, const QUrl& url) {
  if (!page) return;
  if (TMainPageGuard* guard = TMainPageGuard::of(page)) guard->vouchFor(url);
  page->load(url);
}

} // namespace brn::host
