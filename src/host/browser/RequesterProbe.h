#pragma once
// Who asked for a new window. The engine's request does not say which frame
// asked, but the navigation it starts in the new page carries the asking
// document's origin as its initiator, which the profile's request
// interceptor sees. A page that adopts a request expects that navigation:
// the interceptor hands it over (TakeExpectedNavigation) before anything
// else. A probe is a page that is never shown and whose navigation is
// stopped, for requests the host carries out elsewhere (in the main
// browser, or on the desktop).
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineUrlRequestInfo;

namespace brn::host {

// The requester's origin ("" when the browser itself started the load), or
// none when no navigation came in time (a blank window, a blocked address).
using RequesterFound = std::function<void(std::optional<QString> requester)>;

// The first top-level request for `url` within a moment is the adopted
// request's: `found` is told its initiator (or none, once the wait is over,
// or when `owner` went first). With `stop` the navigation is blocked; with
// `redirect` it goes where that says (an empty address: where it asked).
void ExpectFirstNavigation(QObject* owner, const QUrl& url, bool stop, RequesterFound found,
                           std::function<QUrl(const QUrl&)> redirect = {});

// From the profile's interceptor: true when the request was an expected one
// (reported, and blocked or redirected as asked).
bool TakeExpectedNavigation(QWebEngineUrlRequestInfo& info);

// Adopts `request` into a hidden page of `profile` (owned by `context`),
// reports who asked, and lets the page go.
void ProbeRequester(QWebEngineProfile* profile, QWebEngineNewWindowRequest& request, QObject* context,
                    RequesterFound found);

} // namespace brn::host
