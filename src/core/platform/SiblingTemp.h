#pragma once
// Temporary files beside a target, for writes that are renamed into place.
//
// The temporary file of a target "NAME" is ".NAME.<16 hex digits>.tmp" in
// the target's folder (NAME cut to 200 bytes so the whole name stays within
// the system's limit). Its writer holds an exclusive flock() on it for as
// long as it has the file open, renaming included. A writer that is killed
// leaves the file behind but loses the lock with its process, so the next
// writer of the same target can tell an abandoned file from one that another
// running process is still writing, and removes only the abandoned ones.
#include <cstddef>
#include <string>
#include <string_view>

namespace brn::platform {

// True when `fileName` (a name without folder) has the form of a temporary
// file of a target named `targetName`.
bool isTempNameFor(std::string_view fileName, std::string_view targetName);

// Removes the temporary files of `target` that no process holds any more:
// regular files of the target's form whose lock can be taken. Never fails;
// returns how many were removed.
std::size_t removeAbandonedTemps(const std::string& target);

// Removes the abandoned temporary files of `target`, then creates a new one
// beside it (exclusively, write-only, close-on-exec, `mode` less the umask)
// and locks it. Returns the open descriptor and sets `tempPath`, or returns
// -1 with errno set. The caller renames the file while it is still open and
// closes the descriptor afterwards, which releases the lock.
int createTempBeside(const std::string& target, std::string& tempPath, unsigned mode = 0666);

} // namespace brn::platform
