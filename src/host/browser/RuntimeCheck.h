#pragma once
// Whether the browser runtime (Qt WebEngine's helper process and its
// resources) is installed.
#include <QString>
#include <QStringList>

namespace brn::host {

// The version of the installed browser runtime; empty when it is missing.
QString InstalledRuntimeVersion();
// The files looked for and not found (for the debug output).
QStringList MissingRuntimeFiles();

// The Debian packages that provide the runtime.
inline constexpr char kRuntimePackages[] = "libqt6webenginecore6, libqt6webenginecore6-bin, libqt6webengine6-data";
// Where the packages are described (opened by "Download & Install").
inline constexpr char kRuntimePackagePage[] = "https://packages.debian.org/bookworm/libqt6webenginecore6-bin";

} // namespace brn::host
