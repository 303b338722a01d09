#pragma once
// The host's diagnostic output: a logging category that is silent unless
// the "--debug" switch, BRENNIMAR_DEBUG or QT_LOGGING_RULES
// ("brennimar.debug=true") enables it.
#include <QLoggingCategory>
#include <QStringList>

#include <functional>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcBrennimar)

namespace brn::host {

// Takes "--debug" out of the arguments (it belongs to the diagnostics, not
// to the application) and turns the category on when it was there or when
// BRENNIMAR_DEBUG is set.
// `args` holds the program path first.
QStringList TakeDebugSwitch(QStringList args);

// Routes the core's debug lines to the category (printed on standard error
// when enabled) and, in the debug-mode build, console lines to `console`.
void InstallDebugSinks(std::function<void(std::string_view)> console);

void DebugOutput(const QString& line);

} // namespace brn::host
