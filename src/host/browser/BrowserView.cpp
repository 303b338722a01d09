#include "browser/BrowserView.h"

#include "common/HostLog.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace brn::host {

void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                           const QString&) {
  DebugOutput(QStringLiteral("console: ") + message);
}

void TBrowserView::contextMenuEvent(QContextMenuEvent* event) {
  if (onContextMenu) onContextMenu(event);
  else QWebEngineView::contextMenuEvent(event);
}

void TBrowserView::showDefaultContextMenu(QContextMenuEvent* event, bool dropInspect) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  if (dropInspect) {
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
      const QString text = (*it)->text();
      if (text.contains(QLatin1String("Inspect")) || text.contains(QLatin1String("inspect")))
        menu->removeAction(*it);
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose, true);
  menu->popup(event->globalPos());
}

} // namespace brn::host
