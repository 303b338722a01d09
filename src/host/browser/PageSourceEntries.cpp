#include "browser/PageSourceEntries.h"

#include "browser/PageSaving.h"
#include "common/HostLog.h"
#include "services/DialogServiceQt.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brn::host {

void ReplacePageSourceEntries(QMenu* menu, QWebEngineView* view, bool developer) {
  if (!menu || !view) return;
  const QAction* viewSource = view->pageAction(QWebEnginePage::ViewSource);
  const QAction* savePage = view->pageAction(QWebEnginePage::SavePage);
  for (QAction* entry : menu->actions()) {
    if (entry != viewSource && entry != savePage) continue;
    if (developer) {
      auto* own = new QAction(entry->text(), menu);
      const bool source = entry == viewSource;
      QPointer<QWebEngineView> target(view);
      QObject::connect(own, &QAction::triggered, view, [target, source] {
        if (!target) return;
        if (source) ShowPageSource(target);
        else SavePageAs(target);
      });
      menu->insertAction(entry, own);
    }
    menu->removeAction(entry);
  }
}

void ShowPageSource(QWebEngineView* view) {
  QWebEnginePage* page = view->page();
  if (!page) return;
  auto* window = new QPlainTextEdit(view->window());
  window->setWindowFlag(Qt::Window, true);
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->setReadOnly(true);
  window->setLineWrapMode(QPlainTextEdit::NoWrap);
  window->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  window->setWindowTitle(QStringLiteral("Source of ") + page->url().toString());
  window->resize(900, 700);
  QPointer<QPlainTextEdit> shown(window);
  page->toHtml([shown](const QString& html) {
    if (shown) shown->setPlainText(html);
  });
  window->show();
}

void SavePageAs(QWebEngineView* view) {
  QPointer<QWebEnginePage> page(view->page());
  if (!page) return;
  platform::FileDialogRequest request;
  request.title = "Save Page As";
  request.fileName = browser::ProposedPageFileName(page->url().path().toStdString());
  request.filters = {{"Web page, single file", {"*.mhtml", "*.mht"}}, {"Web page, complete", {"*.html", "*.htm"}},
                     {"All files", {"*"}}};
  TDialogService dialogs(view->window());
  const std::optional<std::string> chosen = dialogs.saveFile(request, true);
  if (!chosen || !page) return;
  const auto format = browser::SavedPageFormatFor(*chosen) == browser::SavedPageFormat::Complete
                          ? QWebEngineDownloadRequest::CompleteHtmlSaveFormat
                          : QWebEngineDownloadRequest::MimeHtmlSaveFormat;
  DebugOutput(QStringLiteral("Saving the page to ") + QString::fromStdString(*chosen));
  page->save(QString::fromStdString(*chosen), format);
}

} // namespace brn::host
