#pragma once
// The libraries the host opens itself rather than links (libzip for the
// packaged content) are opened at start, so a system that lacks one hears
// which Debian package to install instead of a failure deep in loading.

namespace brn::host {

// Opens them; when one cannot be opened, says so on the terminal and in a
// message box, naming the packages, and returns false.
bool OpenedLibrariesPresent();

} // namespace brn::host
