#pragma once
// The main browser's page and view. The page forwards the page's console to
// the debug output, puts a beforeunload's leave-page question in the host's
// words, shows the page's alert, confirm and prompt as page dialogs
// (browser/PageDialogs.h) and opens the print dialog for window.print();
// the view hands its context-menu requests to the window.
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace brn::host {

class TBrowserPage : public QWebEnginePage {
  Q_OBJECT
public:
  TBrowserPage(QWebEngineProfile* profile, QObject* parent = nullptr);

signals:
  // The page's leave-page question went on screen / was answered (true: leave).
  void leavePageAsked();
  void leavePageAnswered(bool leave);

protected:
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;
  // Refuses a redirect (a server's, or a page's refresh) to disk addresses
  // or the engine's pages, in every frame of every browser of the program.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class TBrowserView : public QWebEngineView {
  Q_OBJECT
public:
  using QWebEngineView::QWebEngineView;
  std::function<void(QContextMenuEvent*)> onContextMenu;
  // The browser's own menu for the last request (used by the window's rule).
  // Without `dropInspect` (the developer's menu), a menu that lacks the
  // browser's "Inspect" entry gets one that calls `inspect` (when given), and
  // "View page source" and "Save page" are the host's (PageSourceEntries.h);
  // with it, those two are left out.
  void showDefaultContextMenu(QContextMenuEvent* event, bool dropInspect, const std::function<void()>& inspect = {});

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace brn::host
