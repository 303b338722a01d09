#include "browser/PagePrinting.h"

#include "browser/AppScheme.h"
#include "browser/PageDialogs.h"
#include "common/HostLog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <utility>

namespace brn::host {

namespace {
// Marks a view whose print dialog is open or whose page is being printed.
constexpr char kPrinting[] = "brennimarPrinting";

// The checkbox goes above the dialog's buttons; a dialog laid out some
// other way gets none (the offer comes with the page's next dialog).
QCheckBox* AddStopCheckBox(QPrintDialog& dialog) {
  auto* column = qobject_cast<QBoxLayout*>(dialog.layout());
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if (!column || !buttons) return nullptr;
  const int at = column->indexOf(buttons);
  if (at < 0) return nullptr;
  QCheckBox* stop = TPageDialogs::StopCheckBox(&dialog);
  column->insertWidget(at, stop);
  return stop;
}
} // namespace

void PrintWithDialog(QWebEngineView* view, bool offerStop, std::function<void(bool stop)> closed) {
  if (!view || view->property(kPrinting).toBool()) return;
  QPointer<QWebEngineView> guarded(view);
  view->setProperty(kPrinting, true);
  // The printer lives until the browser has finished printing to it.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  auto* dialog = new QPrintDialog(printer, view->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose, true);
  QPointer<QCheckBox> stop = offerStop ? AddStopCheckBox(*dialog) : nullptr;
  TPageDialogs::Track(dialog);
  // A window that goes while its dialog is open takes the dialog along,
  // without an answer.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QObject::destroyed, [printer, answered] {
    if (!*answered) delete printer;
  });
  QObject::connect(dialog, &QDialog::finished, view, [guarded, printer, stop, closed, answered](int result) {
    if (std::exchange(*answered, true)) return;
    if (closed) closed(stop && stop->isChecked());
    // The window may have gone while the dialog was open.
    if (result != QDialog::Accepted || !guarded) {
      delete printer;
      if (guarded) guarded->setProperty(kPrinting, false);
      return;
    }
    QWebEngineView* view = guarded.data();
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = QObject::connect(view, &QWebEngineView::printFinished, view, [view, printer, done](bool) {
      QObject::disconnect(*done);
      delete printer;
      view->setProperty(kPrinting, false);
    });
    view->print(printer);
  });
  dialog->show();
}

void PrintOnPageRequest(QWebEnginePage* page) {
  // The engine has already let the page's script go on; the dialog opens
  // from the event loop.
  QObject::connect(page, &QWebEnginePage::printRequested, page, [page] {
    QWebEngineView* view = QWebEngineView::forPage(page);
    if (!view || view->property(kPrinting).toBool()) return;
    const QString origin = OriginOf(page->url());
    bool offerStop = false;
    if (!TPageDialogs::of(page).mayShow(origin, &offerStop)) return;
    QPointer<QWebEnginePage> guarded(page);
    PrintWithDialog(view, offerStop, [guarded, origin](bool stop) {
      if (guarded) TPageDialogs::of(guarded).dialogClosed(origin, stop);
    });
  });
}

} // namespace brn::host
