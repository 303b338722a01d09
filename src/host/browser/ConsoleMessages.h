#pragma once
// A page's console message, written where the host shows them: the debug
// channel always ("<channel>: error app.js:12: message", browser/ConsoleLine.h)
// and, for the main window in a development run without the debug channel,
// the terminal, warnings and errors in colour.
#include <QString>
#include <QWebEnginePage>

namespace brn::host {

enum class ConsoleWindow { Main, Popup };

void ReportConsoleMessage(ConsoleWindow window, QWebEnginePage::JavaScriptConsoleMessageLevel level,
                          const QString& message, int lineNumber, const QString& sourceID);

} // namespace brn::host
