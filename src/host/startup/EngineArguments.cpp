/*
 * Assembles the engine's switches from the settings and adds them to, or strips them from, the
 * program's argument list.
 */
#include "startup/EngineArguments.h"

#include "window/WindowRules.h"

#include <QRegularExpression>

namespace brn::host {

QStringList EngineSwitchesFor(const QString& autoPlay, const QString& disableWebSecurity,
                              const QString& browserArgs, const QString& colorScheme) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  // Runs of white space count as one separator and empty parts are dropped, so "--a  --b " gives
  // two switches.
  QStringList switches =
      BrowserArgumentsFor(autoPlay, disableWebSecurity, browserArgs).split(space, Qt::SkipEmptyParts);
  switches << ColorSchemeSwitches(colorScheme);
  return switches;
}

QStringList WithEngineSwitches(const QStringList& arguments, const QStringList& switches) {
  if (switches.isEmpty()) return arguments;
  QStringList result = arguments;
  // The marker is added only once: "app x" with the switch "--a" becomes "app x --webEngineArgs
  // --a".
  if (!result.contains(QLatin1String(kEngineArgsMarker))) result << QString::fromLatin1(kEngineArgsMarker);
  result << switches;
  return result;
}

QStringList WithoutOutsideEngineSwitches(const QStringList& arguments, bool developer) {
  if (developer) return arguments;
  for (const char* variable : {"QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_REMOTE_DEBUGGING"})
    qunsetenv(variable);
  // Everything from the marker on is cut, including switches added by WithEngineSwitches, so this
  // has to run before that.
  const int marker = arguments.indexOf(QLatin1String(kEngineArgsMarker));
  return marker < 0 ? arguments : arguments.mid(0, marker);
}

} // namespace brn::host
