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

// How long a drop counts: the browser opens a dropped address at once.
constexpr qint64 kDropLifetimeMs = 3000;

QByteArray Utf8(const QString& s) { return s.toUtf8(); }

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

QString TMainPageGuard::KeyOf(const QUrl& url) {
  QUrl key = url;
  if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
    key = ToBrowserUrl(url.toString(QUrl::FullyEncoded));
  return key.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

void TMainPageGuard::vouchFor(const QUrl& url) {
  if (KindOf(url) == browser::AddressKind::Blank) {
    ++FVouchedBlank;
    return;
  }
  FTrusted.add(KeyOf(url).toStdString());
}

bool TMainPageGuard::isVouched(const QUrl& url) const {
  const QByteArray key = Utf8(KeyOf(url));
  return FTrusted.contains(std::string_view(key.constData(), size_t(key.size())));
}

void TMainPageGuard::noteDropped(const QList<QUrl>& urls) {
  const qint64 now = FClock.elapsed();
  FDropped.removeIf([now](const auto& entry) { return now - entry.value() >= kDropLifetimeMs; });
  for (const QUrl& url : urls) FDropped.insert(KeyOf(url), now);
}

bool TMainPageGuard::isDropped(const QString& key) const {
  const auto it = FDropped.constFind(key);
  return it != FDropped.constEnd() && FClock.elapsed() - it.value() < kDropLifetimeMs;
}

bool TMainPageGuard::acceptMainFrame(const QUrl& url, bool redirect) {
  const browser::AddressKind kind = KindOf(url);
  // Only a navigation of the window comes here (a download does not): the
  // interceptor judges the steering of the window for these alone.
  const qint64 now = FClock.elapsed();
  FNavigations.removeIf([now](const auto& entry) { return now - entry.value() >= kDropLifetimeMs; });
  FNavigations.insert(KeyOf(url), now);
  if (redirect) return true;
  // A blank top document is one a page of another origin can write into
  // under the application's caption (a pop-up blanking its opener).
  if (kind == browser::AddressKind::Blank) {
    if (FVouchedBlank > 0) return true;
    DebugOutput(QStringLiteral("Navigation refused: a blank page replaces the window's document only for the host"));
    return false;
  }
  const QString key = KeyOf(url);
  if (kind == browser::AddressKind::Packaged && isDropped(key) && !IsStoredContentAddress(QUrl(key))) {
    DebugOutput(QStringLiteral("Navigation refused: a dropped disk page is not the application's: ") + key);
    return false;
  }
  return true;
}

void TMainPageGuard::judgeMainFrame(QWebEngineUrlRequestInfo& info) {
  if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
  const QUrl url = info.requestUrl();
  const QString key = KeyOf(url);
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
  const auto navigation = FNavigations.constFind(key);
  const bool ofTheWindow = navigation != FNavigations.constEnd() && FClock.elapsed() - navigation.value() < kDropLifetimeMs;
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
