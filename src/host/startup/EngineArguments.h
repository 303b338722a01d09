#pragma once
// The browser engine's switches travel on the program's own command line,
// after "--webEngineArgs", where the engine reads them once at start. They
// never go into the environment, which every process the page starts would
// inherit (a shell command must not run with the browser's switches).
#include <QString>
#include <QStringList>

namespace brn::host {

inline constexpr char kEngineArgsMarker[] = "--webEngineArgs";

// The switches the settings ask for: autoplay, web security, the author's
// own browser arguments (split at white space) and the colour scheme.
QStringList EngineSwitchesFor(const QString& autoPlay, const QString& disableWebSecurity,
                              const QString& browserArgs, const QString& colorScheme);

// `arguments` (program path first) with `switches` after "--webEngineArgs":
// appended after any engine switches already given, the marker added when
// missing. Without switches the list is returned unchanged.
QStringList WithEngineSwitches(const QStringList& arguments, const QStringList& switches);

// Engine switches and variables that the person starting the program gives
// (after "--webEngineArgs", QTWEBENGINE_CHROMIUM_FLAGS, the remote debugging
// port) can open a debugging port that reads the decrypted pages: they count
// only in developer mode. Returns `arguments` without them otherwise, and
// takes the variables out of this process's environment.
QStringList WithoutOutsideEngineSwitches(const QStringList& arguments, bool developer);

} // namespace brn::host
