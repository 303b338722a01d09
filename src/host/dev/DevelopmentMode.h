#pragma once
// The host's side of a development run (`brennimar-pack --run`, described in
// content/DevelopmentRun.h): the project's description is taken at program
// start, the settings come from it instead of the packed resource, the
// store is filled from the project's folder, and the page reloads when one
// of its files changes.
//
// Only the bare host accepts a description. A packed program carries its own
// application and never serves anything else, whatever its environment says.
#include "content/DevelopmentRun.h"

#include <QString>

#include <functional>

class QObject;

namespace brn {
class MemoryFileStore;
}

namespace brn::host {

// Takes the description named by dev::kDescriptorVariable, once, before the
// application object exists. The variable is removed in every case, so that
// programs the page starts do not inherit it. Returns the run, or null when
// none was given, when this program carries a packed application, or when
// the description cannot be read (then `error` says why).
const dev::DevelopmentRun* TakeDevelopmentRun(QString& error);
// The run taken at start; null in a packed program.
const dev::DevelopmentRun* CurrentDevelopmentRun();

// True when this executable carries packed settings (or cannot be read to tell).
bool CarriesPackedApplication();

// Fills the store from the project's files and watches them: when one
// changes, the store gets its new content and `reload` runs. The watcher is
// a child of `owner`. Returns an empty text, or why the files cannot be served.
QString ServeDevelopmentFiles(MemoryFileStore& store, QObject* owner, std::function<void()> reload);

// Writes a line of the development run to standard error.
void DevelopmentNote(const QString& line);

} // namespace brn::host
