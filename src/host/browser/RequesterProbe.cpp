#include "browser/RequesterProbe.h"

#include "browser/AppScheme.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

#include <memory>

namespace brn::host {

namespace {

// The first navigation of an adopted request starts at once; a window that
// starts none (a blank one) or whose address was refused is given up on.
constexpr int kWaitMs = 3000;

struct Expectation {
  QString key;
  bool stop = false;
  RequesterFound found;
  std::function<QUrl(const QUrl&)> redirect;
  QPointer<QObject> owner;
};

// Expectations and the interceptor both live on the GUI thread.
QList<std::shared_ptr<Expectation>>& Expected() {
  static QList<std::shared_ptr<Expectation>> expected;
  return expected;
}

// Reported from the event loop: the engine may be inside its request.
void Report(const std::shared_ptr<Expectation>& e, std::optional<QString> requester) {
  if (!Expected().removeOne(e)) return;
  QTimer::singleShot(0, [found = e->found, requester] { found(requester); });
}

} // namespace

void ExpectFirstNavigation(QObject* owner, const QUrl& url, bool stop, RequesterFound found,
                           std::function<QUrl(const QUrl&)> redirect) {
  auto e = std::make_shared<Expectation>();
  e->key = NavigationKey(url);
  e->stop = stop;
  e->found = std::move(found);
  e->redirect = std::move(redirect);
  e->owner = owner;
  Expected().append(e);
  QTimer::singleShot(kWaitMs, [e] { Report(e, std::nullopt); });
}

bool TakeExpectedNavigation(QWebEngineUrlRequestInfo& info) {
  if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame || Expected().isEmpty()) return false;
  const QString key = NavigationKey(info.requestUrl());
  for (const std::shared_ptr<Expectation>& e : Expected()) {
    if (e->key != key || !e->owner) continue;
    const std::shared_ptr<Expectation> taken = e; // Report removes it from the list
    const QUrl initiator = info.initiator();
    if (taken->stop) info.block(true);
    else if (taken->redirect) {
      const QUrl to = taken->redirect(info.requestUrl());
      if (!to.isEmpty() && to != info.requestUrl()) info.redirect(to);
    }
    Report(taken, initiator.isEmpty() ? QString() : OriginOf(initiator));
    return true;
  }
  return false;
}

void ProbeRequester(QWebEngineProfile* profile, QWebEngineNewWindowRequest& request, QObject* context,
                    RequesterFound found) {
  auto* probe = new QWebEnginePage(profile, context);
  // The probe carries nothing out: an address of a scheme the engine does
  // not know would otherwise go to the desktop from here.
  probe->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  QPointer<QWebEnginePage> page(probe);
  ExpectFirstNavigation(probe, request.requestedUrl(), true,
                        [page, found = std::move(found)](std::optional<QString> requester) {
                          if (page) page->deleteLater();
                          found(requester);
                        });
  request.openIn(probe);
}

} // namespace brn::host
