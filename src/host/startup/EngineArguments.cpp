#include "startup/EngineArguments.h"

#include "window/WindowRules.h"

#include <QRegularExpression>

namespace brn::host {

QStringList EngineSwitchesFor(const QString& autoPlay, const QString& disableWebSecurity,
                              const QString& browserArgs, const QString& colorScheme) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QStringList switches =
      BrowserArgumentsFor(autoPlay, disableWebSecurity, browserArgs).split(space, Qt::SkipEmptyParts);
  switches << ColorSchemeSwitches(colorScheme);
  return switches;
}

QStringList WithEngineSwitches(const QStringList& arguments, const QStringList& switches) {
  if (switches.isEmpty()) return arguments;
  QStringList result = arguments;
  if (!result.contains(QLatin1String(kEngineArgsMarker))) result << QString::fromLatin1(kEngineArgsMarker);
  result << switches;
  return result;
}

} // namespace brn::host
