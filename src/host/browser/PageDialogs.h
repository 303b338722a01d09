#pragma once
// The dialogs a page brings up (alert, confirm, prompt, and those the host
// shows on its request: the print dialog, a permission question, the
// message that the desktop could not open an address) never hold the
// program. They are not modal, so the window's own close (its close button,
// Alt+F4) always reaches the window, and Alt+F4 on a page's dialog closes
// the window, as in a browser, where the page's dialogs are part of the
// tab. While a dialog of the page is open the page's view takes no input.
// When the person closes the program every such dialog goes (as cancelled)
// and no page shows another while the close is under way. A page that shows
// dialog after dialog is offered to stop them (browser/PageDialogRun.h).
#include "browser/PageDialogRun.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QDialog;
class QUrl;
class QWebEnginePage;
class QWidget;

namespace brn::host {

class TPageDialogBox;

class TPageDialogs : public QObject {
  Q_OBJECT
public:
  // The record of `page`, made on first use; it goes with the page.
  static TPageDialogs& of(QWebEnginePage* page);

  void alert(const QUrl& origin, const QString& text);
  bool confirm(const QUrl& origin, const QString& text);
  bool prompt(const QUrl& origin, const QString& text, const QString& value, QString* result);

  // A dialog the host shows for the page (the print dialog): false when it
  // must not show. With `offerStop` set, the dialog carries the checkbox
  // of StopCheckBox() and reports it to dialogClosed().
  bool mayShow(const QString& origin, bool* offerStop);
  void dialogClosed(const QString& origin, bool stop);

  // The person is closing the program: every page dialog goes now, and
  // none shows until the close is given up (the person chose to stay).
  static void SetProgramClosing(bool closing);
  // A dialog shown for a page: it goes when the program closes.
  static void Track(QDialog* dialog);
  // Runs `then` from the event loop once no page dialog waits in its own
  // event loop (so no page is closed from under its dialog).
  static void WhenNoDialogWaits(QObject* context, std::function<void()> then);
  // Who ends the program when the person closes `window` (the main
  // window's own handling); other windows simply close.
  static void SetPersonCloses(QWidget* window, std::function<void()> close);
  // The person asked to close the window that holds `dialog`.
  static void CloseWindowOf(QWidget* dialog);
  // "Prevent this page from creating additional dialogs" (Alt+D).
  static QCheckBox* StopCheckBox(QWidget* parent);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit TPageDialogs(QWebEnginePage* page);
  enum class Kind { Alert, Confirm, Prompt };
  bool run(Kind kind, const QUrl& origin, const QString& text, const QString& value, QString* result);

  QWebEnginePage* FPage;
  browser::PageDialogRun FRun;
  // The page's window is closing: its dialogs answer at once.
  bool FWindowClosing = false;
  bool FCloseAfterDialog = false;
  QPointer<TPageDialogBox> FOpen;
};

} // namespace brn::host
