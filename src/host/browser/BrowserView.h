#pragma once
// The main browser's page and view. The page forwards the page's console to
// the debug output; the view hands its context-menu requests to the window.
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace brn::host {

class TBrowserPage : public QWebEnginePage {
  Q_OBJECT
public:
  using QWebEnginePage::QWebEnginePage;

protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;
};

class TBrowserView : public QWebEngineView {
  Q_OBJECT
public:
  using QWebEngineView::QWebEngineView;
  std::function<void(QContextMenuEvent*)> onContextMenu;
  // The browser's own menu for the last request (used by the window's rule).
  // Without `dropInspect`, a menu that lacks the browser's "Inspect" entry
  // gets one that calls `inspect` (when given).
  void showDefaultContextMenu(QContextMenuEvent* event, bool dropInspect, const std::function<void()>& inspect = {});

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace brn::host
