#include "browser/PagePrinting.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace brn::host {

namespace {
// Marks a view whose print dialog is open or whose page is being printed.
constexpr char kPrinting[] = "brennimarPrinting";
} // namespace

void PrintWithDialog(QWebEngineView* view) {
  if (!view || view->property(kPrinting).toBool()) return;
  QPointer<QWebEngineView> guarded(view);
  view->setProperty(kPrinting, true);
  // The printer lives until the browser has finished printing to it.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  QPrintDialog dialog(printer, view->window());
  const bool chosen = dialog.exec() == QDialog::Accepted;
  // The window may have gone while the dialog was open.
  if (!chosen || !guarded) {
    delete printer;
    if (guarded) guarded->setProperty(kPrinting, false);
    return;
  }
  auto done = std::make_shared<QMetaObject::Connection>();
  *done = QObject::connect(view, &QWebEngineView::printFinished, view, [view, printer, done](bool) {
    QObject::disconnect(*done);
    delete printer;
    view->setProperty(kPrinting, false);
  });
  view->print(printer);
}

void PrintOnPageRequest(QWebEnginePage* page) {
  // The engine has already let the page's script go on; the dialog opens
  // from the event loop.
  QObject::connect(page, &QWebEnginePage::printRequested, page,
                   [page] { PrintWithDialog(QWebEngineView::forPage(page)); });
}

} // namespace brn::host
