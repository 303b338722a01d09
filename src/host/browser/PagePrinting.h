#pragma once
// Printing a browser's page: the print dialog over the browser's window,
// then the page printed to the chosen printer. The built-in Print entry and
// a page's own window.print() (in the main window and in pop-ups) go here.
class QWebEngineView;
class QWebEnginePage;

namespace brn::host {

// Asks for a printer and prints the view's page to it; nothing happens when
// the dialog is cancelled. While the view's dialog is open or its page is
// still being printed, a further request is dropped.
void PrintWithDialog(QWebEngineView* view);

// The page's window.print() opens the print dialog for the view that
// shows the page.
void PrintOnPageRequest(QWebEnginePage* page);

} // namespace brn::host
