#pragma once
// Pop-up windows: what a page's request for a new window (a link with a
// new-window target, window.open) does, by PopupAction, in the main browser
// and inside pop-ups, and the pop-up window itself (TChildForm): its own
// browser in the main window's profile, showing packaged pages under the
// pop-up origin (store only, see AppScheme.h), without the page API,
// placed by the page's window features or at 80 % of its owner, captioned
// by TitleType and closed when its page asks. Each request is judged by the
// document that asked (browser/RequesterProbe.h): without a click only the
// application's documents open windows, and only its own origin has disk
// pages opened in the main browser.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "browser/PopupRules.h"
#include "browser/RequesterProbe.h"

#include <optional>

class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace brn::browser {
struct NewWindowRequest;
}

namespace brn::host {

class TBrowserPage;
class TBrowserView;
class TPopupRouter;

struct TPopupSettings {
  QString PopupAction, TitleType, AppTitle, WinTitle;
};

class TChildForm : public QWidget {
  Q_OBJECT
public:
  // A top-level window owned by `owner` (destroyed with it), freed when
  // closed. It takes the engine's new page for `request`, so the window the
  // opener holds is this one (opener, postMessage and close() work both
  // ways); a blank window is a page of its own. The request's geometry holds
  // the page's window features (zeros for what it left out).
  // `requesterFound` is told who asked once the first navigation shows it
  // (at once, with nothing known, for a blank window). The caller shows it.
  TChildForm(QWidget* owner, TPopupRouter* router, QWebEngineNewWindowRequest& request, const QString& caption,
             RequesterFound requesterFound);
  QWebEnginePage* page() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void place(const QRect& requestedGeometry);
  void keepBrowserAreaAt(int attemptsLeft);
  void titleChanged(const QString& title);

  QPointer<TPopupRouter> FRouter;
  TBrowserPage* FPage = nullptr;
  TBrowserView* FBrowser = nullptr;
  // Where the page asked the browser area to start, until the window
  // manager's frame is known and the window has been put there.
  std::optional<QPoint> FClientPosition;
};

class TPopupRouter : public QObject {
  Q_OBJECT
public:
  // Answers the new-window requests of `mainPage`, the main window's page.
  TPopupRouter(QWidget* mainWindow, QWebEnginePage* mainPage, TPopupSettings settings);
  // Goes with the main page, which goes before the profile: the pop-ups'
  // pages (in the same profile) must go first, so they are closed here.
  ~TPopupRouter() override;

  void mainWindowRequest(QWebEngineNewWindowRequest& request);
  void popupRequest(TChildForm* from, QWebEngineNewWindowRequest& request);

  QWebEngineProfile* profile() const;
  const TPopupSettings& settings() const { return FSettings; }

private:
  browser::NewWindowRequest describe(const QUrl& url, bool userInitiated,
                                     const std::optional<QString>& requester) const;
  QStringList TrustedOrigins() const;
  bool mayOpen(const browser::NewWindowRequest& r, const QUrl& url, bool sameBrowser) const;
  void carryOut(popup::Action action, const QUrl& url, bool userInitiated, const std::optional<QString>& requester);
  void openChild(QWidget* owner, QWebEngineNewWindowRequest& request, const QString& caption, bool ofMainWindow);

  QPointer<QWidget> FMainWindow;
  QPointer<QWebEnginePage> FMainPage;
  TPopupSettings FSettings;
  QList<QPointer<TChildForm>> FPopups; // those of the main window (each owns its own)
};

// The address as the rules name it: packaged addresses (app://content/<rest>,
// app://popup/<rest>) as "file:///<rest>", any other unchanged.
QString AddressForRules(const QUrl& url);

} // namespace brn::host
