#pragma once
// A page's permission requests as the rest of the host sees them, whatever
// engine the host is built with. Qt 6.8 and later raise a
// QWebEnginePermission through QWebEnginePage::permissionRequested (and ask
// for the clipboard and the computer's fonts too); Qt 6.4 raises a feature
// through featurePermissionRequested. Only PermissionRequests.cpp knows
// which one it is built against. Full screen is not among these requests:
// fullScreenRequested is the same on both.
#include "browser/PermissionRules.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;
class QWebEnginePage;
class QWebEngineProfile;

namespace brn::host {

struct TPermissionRequest {
  // The requesting page's origin, as the engine names it.
  QUrl origin;
  // None for a kind the host does not know; such a request is refused.
  std::optional<browser::PermissionKind> kind;
  // The engine's own name of the kind, for the log.
  QString engineKind;
  // Gives the engine the answer. Safe to call after the page has gone.
  std::function<void(bool allow)> answer;
};

// Calls `handler` for every permission request of `page` while `context`
// lives.
void ConnectPermissionRequests(QWebEnginePage* page, QObject* context,
                               std::function<void(const TPermissionRequest&)> handler);

// Tells the engine an answer kept from an earlier run for `origin`, so the
// page reads it from the start (Notification.permission,
// navigator.permissions.query). Kinds whose state this engine does not keep
// are left alone.
void TellKeptAnswer(QWebEnginePage* page, const QUrl& origin, browser::PermissionKind kind, bool allow);

// The engine keeps its answers for this run only, in memory: the host
// keeps the application's own answers itself, and a page of another origin
// is asked again the next time the program runs.
void KeepEngineAnswersForTheRun(QWebEngineProfile* profile);

} // namespace brn::host
