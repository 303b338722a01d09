#pragma once
// The Debian package of a packed program (brennimar-pack --deb): the
// program under /opt/<name>/ with the external files beside it, a launcher
// /usr/bin/<name> (a link to it), a desktop entry, the icon and AppStream
// metadata. The library dependencies come from dpkg-shlibdeps and the
// package is built by dpkg-deb, both from dpkg-dev.
#include "Packager.h"

#include "platform/DebianPackage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brn {
class TProjectItem;
}

namespace brn::pack {

// What is known before anything is written: the package's name, version
// and architecture, where it goes, and the icon's source file (empty for
// none). Built by planDebianPackage, which refuses what cannot be packaged.
struct DebianPlan {
  platform::deb::PackageFacts facts;
  std::filesystem::path target; // <output folder>/<name>_<version>_<arch>.deb
  std::string iconSource;
  std::string iconSetting; // "appIconFile" as written, for the messages
};

// Checks that the project can be packaged (a package name from "appTitle"
// or the project file's name, a Debian version from "version") and that
// dpkg-deb and dpkg-shlibdeps are there. Throws PackError: Project for the
// settings, Output for the missing tools or a package file that cannot be
// written.
DebianPlan planDebianPackage(const TProjectItem& settings, const std::string& projectPath,
                             const std::filesystem::path& output, const std::string& iconSource);

// Builds the package of the written program `exe` and the external files
// written beside it (`externalFiles`, absolute). The package is made in a
// staging folder beside the target and renamed into place; the staging
// folder goes whatever happens. Warnings (an icon the desktop cannot show)
// go to `warn`. Returns the package's path; throws PackError (Output).
std::string buildDebianPackage(const DebianPlan& plan, const std::filesystem::path& exe,
                               const std::vector<std::string>& externalFiles,
                               const std::function<void(const std::string& message, const std::string& hint)>& warn);

} // namespace brn::pack
