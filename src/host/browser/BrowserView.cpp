#include "browser/BrowserView.h"

#include "common/HostLog.h"
#include "dev/DevelopmentMode.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>

namespace brn::host {

void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                           const QString&) {
  DebugOutput(QStringLiteral("console: ") + message);
  // A development run shows the page's console in the terminal it runs in.
  if (CurrentDevelopmentRun() && !lcBrennimar().isDebugEnabled())
    DevelopmentNote(QStringLiteral("console: ") + message);
}

void TBrowserView::contextMenuEvent(QContextMenuEvent* event) {
  if (onContextMenu) onContextMenu(event);
  else QWebEngineView::contextMenuEvent(event);
}

namespace {
bool IsInspectEntry(const QAction* action) {
  const QString text = action->text();
  return text.contains(QLatin1String("Inspect")) || text.contains(QLatin1String("inspect"));
}
} // namespace

void TBrowserView::showDefaultContextMenu(QContextMenuEvent* event, bool dropInspect,
                                          const std::function<void()>& inspect) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  const QList<QAction*> actions = menu->actions();
  if (dropInspect) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
      if (IsInspectEntry(*it)) menu->removeAction(*it);
  } else if (inspect && std::none_of(actions.begin(), actions.end(), IsInspectEntry)) {
    // The engine offers "Inspect" only once a tools page is attached; the
    // tools are opened on demand, so the entry is added here.
    menu->addSeparator();
    QAction* entry = menu->addAction(QStringLiteral("Inspect"));
    connect(entry, &QAction::triggered, this, inspect);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose, true);
  menu->popup(event->globalPos());
}

} // namespace brn::host
