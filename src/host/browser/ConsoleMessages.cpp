/*
 * Formats a page's console message as one line and sends it to the debug output, prefixed by the
 * kind of window it came from. In a development run whose debug channel is off, the main window's
 * lines also go to the terminal, coloured by level; those of pop-ups do not.
 */
#include "browser/ConsoleMessages.h"

#include "browser/ConsoleLine.h"
#include "common/HostLog.h"
#include "dev/DevelopmentMode.h"
#include "dev/DevelopmentTerminal.h"

namespace brn::host {

namespace {

// Info is also the result for a level outside the three listed.
browser::ConsoleLevel LevelOf(QWebEnginePage::JavaScriptConsoleMessageLevel level) {
  switch (level) {
  case QWebEnginePage::WarningMessageLevel: return browser::ConsoleLevel::Warning;
  case QWebEnginePage::ErrorMessageLevel: return browser::ConsoleLevel::Error;
  case QWebEnginePage::InfoMessageLevel: break;
  }
  return browser::ConsoleLevel::Info;
}

} // namespace

void ReportConsoleMessage(ConsoleWindow window, QWebEnginePage::JavaScriptConsoleMessageLevel level,
                          const QString& message, int lineNumber, const QString& sourceID) {
  const browser::ConsoleLevel consoleLevel = LevelOf(level);
  // The byte arrays are named locals because the string views below only point into them; they
  // must live until the line is built.
  const QByteArray text = message.toUtf8(), source = sourceID.toUtf8();
  const std::string line =
      browser::consoleLine(consoleLevel, std::string_view(text.constData(), size_t(text.size())), lineNumber,
                           std::string_view(source.constData(), size_t(source.size())));
  const bool main = window == ConsoleWindow::Main;
  DebugOutput((main ? QStringLiteral("console: ") : QStringLiteral("popup console: ")) + QString::fromStdString(line));
  // A development run shows the page's console in the terminal it runs in;
  // with the debug channel on, the line above is already there.
  if (main && CurrentDevelopmentRun() && !lcBrennimar().isDebugEnabled())
    DevelopmentPageLine(line, browser::colourFor(consoleLevel));
}

} // namespace brn::host
