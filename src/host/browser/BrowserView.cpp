#include "browser/BrowserView.h"

#include "browser/AppScheme.h"
#include "browser/ConsoleMessages.h"
#include "browser/LeavePageQuestion.h"
#include "browser/MainPageGuard.h"
#include "browser/PageDialogs.h"
#include "browser/PagePrinting.h"
#include "browser/PageSourceEntries.h"
#include "common/HostLog.h"
#include "dev/DevelopmentMode.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace brn::host {

TBrowserPage::TBrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  PrintOnPageRequest(this);
}

void TBrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message) {
  TPageDialogs::of(this).alert(securityOrigin, message);
}

bool TBrowserPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                                    QString* result) {
  return TPageDialogs::of(this).prompt(securityOrigin, message, defaultValue, result);
}

bool TBrowserPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message) {
  if (!IsLeavePageQuestion(message)) return TPageDialogs::of(this).confirm(securityOrigin, message);
  QPointer<TBrowserPage> self(this);
  emit leavePageAsked();
  const bool leave = AskToLeavePage(QWebEngineView::forPage(this));
  if (self) emit leavePageAnswered(leave);
  return leave;
}

void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID) {
  ReportConsoleMessage(ConsoleWindow::Main, level, message, lineNumber, sourceID);
}

bool TBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (type == NavigationTypeRedirect && !browser::mayRedirectTo(KindOf(url)) && !IsHostMappedAddress(url) &&
      !IsStoredContentAddress(url)) {
    DebugOutput(QStringLiteral("Request denied to a redirect: ") + url.toString(QUrl::FullyEncoded));
    return false;
  }
  if (isMainFrame)
    if (TMainPageGuard* guard = TMainPageGuard::of(this);
        guard && !guard->acceptMainFrame(url, type == NavigationTypeRedirect))
      return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void TBrowserView::contextMenuEvent(QContextMenuEvent* event) {
  if (onContextMenu) {
    onContextMenu(event);
    return;
  }
  // A browser without a rule of its own (a pop-up): the engine's menu as
  // it is, less the page-source entries.
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  ReplacePageSourceEntries(menu, this, false);
  menu->setAttribute(Qt::WA_DeleteOnClose, true);
  menu->popup(event->globalPos());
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
  // The developer's menu (with "Inspect") has the host's page-source entries.
  ReplacePageSourceEntries(menu, this, !dropInspect);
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
