#pragma once
// Lines of a development run that carry what the page did: its console and
// the packaged files it asked for in vain. They go to standard error, which
// is the terminal the run was started from, in colour where the terminal
// takes it (common/TerminalText.h).
#include "common/TerminalText.h"

#include <QString>

#include <string>

namespace brn::host {

// Writes a line (already made printable) to standard error, in `colour`
// when standard error is a terminal and NO_COLOR is not set.
void DevelopmentPageLine(const std::string& line, terminal::Colour colour);

// In a development run, says why the packaged address `fileUri`
// ("file:///<name>") was not found: not listed in the project file, or
// missing from the folder (content/DevelopmentNotFound.h). Nothing otherwise.
void NoteNotFound(const QString& fileUri);

} // namespace brn::host
