#pragma once
// Keeps the main browser's top document the application's own. A document
// of the application's origin gets the native page API, and that origin
// reaches every page on disk, so the guard lets a disk page become the top
// document only when the host, the person or a document of the application
// led there (browser/DocumentTrust.h has the rules). It also keeps frames
// and pop-ups of other origins from steering the window elsewhere.
//
// The profile's request interceptor sees each navigation's initiator, the
// document that started it, which the navigation request itself does not
// tell, and hands top-level requests to the guard (judgeMainFrame); the
// early check (acceptMainFrame) refuses what is known to be foreign before
// the current document is given up.
#include "browser/DocumentTrust.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QObject>

class QWebEnginePage;
class QWebEngineUrlRequestInfo;

namespace brn::host {

class TMainPageGuard : public QObject {
  Q_OBJECT
public:
  // Guards `page` (and goes with it); `trustedOrigins` are the
  // application's origins. One page of the program is the main one.
  TMainPageGuard(QWebEnginePage* page, QStringList trustedOrigins);
  ~TMainPageGuard() override;
  static TMainPageGuard* of(const QWebEnginePage* page);
  // The main page's guard, if there is one now.
  static TMainPageGuard* active();
  const QStringList& trustedOrigins() const { return FTrustedOrigins; }

  // The host is about to load `url` on its own or the application's account.
  void vouchFor(const QUrl& url);
  bool isVouched(const QUrl& url) const;
  // Addresses just dropped on the window, which the browser opens by itself.
  void noteDropped(const QList<QUrl>& urls);
  // From the page's navigation request (a redirect's too): false refuses
  // it at once.
  bool acceptMainFrame(const QUrl& url, bool redirect);

  // A top-level request of any page of the profile (the pop-ups' pages
  // never reach the application's origin; `firstParty` is the document the
  // requesting browser shows): blocks what the rules refuse.
  void judgeMainFrame(QWebEngineUrlRequestInfo& info);

private:
  bool isDropped(const QString& key) const;

  QStringList FTrustedOrigins;
  browser::TrustedDiskAddresses FTrusted;
  // The blank address is the host's only while a load of its own is under way.
  int FVouchedBlank = 0;
  // The window's last document that was not blank.
  QUrl FLastDocument;
  QHash<QString, qint64> FDropped;
  // The addresses the window itself was just asked to navigate to.
  QHash<QString, qint64> FNavigations;
  QElapsedTimer FClock;
};

// Loads `url` in `page` as the host's or the application's own navigation.
void LoadAsApplication(QWebEnginePage* page, const QUrl& url);

} // namespace brn::host
