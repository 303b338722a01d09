#pragma once
// Printing a browser's page: the print dialog over the browser's window,
// then the page printed to the chosen printer. The built-in Print entry and
// a page's own window.print() (in the main window and in pop-ups) go here.
// The dialog is not modal (browser/PageDialogs.h): the window's close still
// reaches the window, and the program's close takes the dialog with it.
#include <functional>

class QWebEngineView;
class QWebEnginePage;

namespace brn::host {

// Asks for a printer and prints the view's page to it; nothing happens when
// the dialog is cancelled. While the view's dialog is open or its page is
// still being printed, a further request is dropped. With `offerStop` the
// dialog offers to stop the page's dialogs; `closed` (when given) learns,
// once the dialog has gone, whether the person chose so.
void PrintWithDialog(QWebEngineView* view, bool offerStop = false, std::function<void(bool stop)> closed = {});

// The page's window.print() opens the print dialog for the view that
// shows the page, as one of the page's dialogs: a page that asks again and
// again is offered to stop them, and once stopped its requests are dropped.
void PrintOnPageRequest(QWebEnginePage* page);

} // namespace brn::host
