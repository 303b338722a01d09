#include "common/HostLog.h"

#include "common/DebugLog.h"

#include <QString>

#include <cstdio>

Q_LOGGING_CATEGORY(lcBrennimar, "brennimar", QtInfoMsg)

namespace brn::host {

QStringList TakeDebugSwitch(QStringList args) {
  // The engine's start-up report stays out of the way unless diagnostics are on.
  QString rules = QStringLiteral("qt.webenginecontext.info=false");
  bool found = false;
  // Leave the Chromium switches after "--webEngineArgs" alone.
  int end = args.indexOf(QStringLiteral("--webEngineArgs"));
  if (end < 0) end = int(args.size());
  for (int i = end - 1; i >= 1; --i) {
    if (args[i] == QLatin1String("--debug")) {
      args.removeAt(i);
      found = true;
    }
  }
  if (found || qEnvironmentVariableIsSet("BRENNIMAR_DEBUG")) rules = QStringLiteral("brennimar.debug=true");
  QLoggingCategory::setFilterRules(rules);
  return args;
}

void InstallDebugSinks(std::function<void(std::string_view)> console) {
  debuglog::setOutputSink([](std::string_view line) {
    if (!lcBrennimar().isDebugEnabled()) return;
    // Plain lines, one per write, so readers can match them whole.
    std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    std::fflush(stderr);
  });
  if (debuglog::debugMode() && console) debuglog::setConsoleSink(std::move(console));
}

void DebugOutput(const QString& line) {
  const QByteArray utf8 = line.toUtf8();
  debuglog::write(std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace brn::host
