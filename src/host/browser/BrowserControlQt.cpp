#include "browser/BrowserControlQt.h"

#include "browser/AppScheme.h"
#include "browser/MainPageGuard.h"
#include "window/MainWindow.h"

#include <QLocale>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <stdexcept>

namespace brn::host {

namespace {

// Turns a missing page into an exception, because the void commands that use it have no result to
// report it with.
QWebEnginePage& RequirePage(TfrmMain& w) {
  QWebEnginePage* page = w.Page();
  if (!page) throw std::runtime_error("the browser is not created yet");
  return *page;
}

} // namespace

bool TBrowserControl::navigate(const std::string& address) {
  QWebEnginePage* page = W.Page();
  if (!page) return false;
  const QUrl url = ToBrowserUrl(QString::fromStdString(address));
  // Only a whole address can be loaded, as the page would have to give it.
  if (!url.isValid() || url.isRelative()) return false;
  // The engine's own pages are not the page's to open (some crash the engine).
  if (!browser::mayNavigateOnPageRequest(KindOf(url))) return false;
  // The application asked: a disk page it names is its own.
  LoadAsApplication(page, url);
  return true;
}

void TBrowserControl::goBack() { RequirePage(W).triggerAction(QWebEnginePage::Back); }
void TBrowserControl::goForward() { RequirePage(W).triggerAction(QWebEnginePage::Forward); }
void TBrowserControl::reload() { RequirePage(W).triggerAction(QWebEnginePage::Reload); }
void TBrowserControl::reloadIgnoringCache() { RequirePage(W).triggerAction(QWebEnginePage::ReloadAndBypassCache); }
void TBrowserControl::stop() { RequirePage(W).triggerAction(QWebEnginePage::Stop); }

std::string TBrowserControl::currentAddress() {
  QWebEnginePage* page = W.Page();
  if (!page) return {};
  const QUrl url = page->url();
  // Packaged pages are file:/// addresses to the page.
  if (url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kContentHost)) {
    QString uri = FileUriForContentUrl(url);
    if (url.hasFragment()) uri += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    return uri.toStdString();
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string TBrowserControl::documentTitle() {
  QWebEnginePage* page = W.Page();
  return page ? page->title().toStdString() : std::string();
}

bool TBrowserControl::canGoBack() {
  QWebEnginePage* page = W.Page();
  return page && page->history()->canGoBack();
}

bool TBrowserControl::canGoForward() {
  QWebEnginePage* page = W.Page();
  return page && page->history()->canGoForward();
}

std::string TBrowserControl::userAgent() {
  QWebEnginePage* page = W.Page();
  return page ? page->profile()->httpUserAgent().toStdString() : std::string();
}

// Without a page the text is dropped, not kept for later.
void TBrowserControl::setUserAgent(const std::string& userAgent) {
  if (QWebEnginePage* page = W.Page()) page->profile()->setHttpUserAgent(QString::fromStdString(userAgent));
}

// Zero stands for "no page"; it lies below kMinZoom, so it cannot be confused with a factor that
// setZoomFactor accepts.
double TBrowserControl::zoomFactor() {
  QWebEnginePage* page = W.Page();
  return page ? page->zoomFactor() : 0.0;
}

// The range test is written as a negation so that NaN, which fails both comparisons, throws too.
// The bounds themselves pass: 0.25 is set, 0.2 throws. Without a page nothing is checked and
// nothing is thrown.
void TBrowserControl::setZoomFactor(double factor) {
  QWebEnginePage* page = W.Page();
  if (!page) return;
  // The engine ignores factors outside its range without a word; the page is told.
  if (!(factor >= kMinZoom && factor <= kMaxZoom)) throw std::invalid_argument("zoom factor out of range");
  page->setZoomFactor(factor);
}

std::string TBrowserControl::startAddress() { return W.StartUrl().toStdString(); }

std::string TBrowserControl::decimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }

} // namespace brn::host
