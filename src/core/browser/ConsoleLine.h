#pragma once
// A page's console message as one line for the debug channel and the
// development run's terminal: its level, its place and its text,
//
//   error scripts/app.js:12: boom
//   warning https://example.com/lib.js:3: deprecated
//   info index.html:40: ready
//
// The place is the script's path below the application's root for a
// packaged address (app://content/..., app://popup/...), the whole address
// for any other. Everything the page controls is made printable
// (common/TerminalText.h).
#include "common/TerminalText.h"

#include <string>
#include <string_view>

namespace brn::browser {

enum class ConsoleLevel { Info, Warning, Error };

// "info", "warning", "error".
std::string_view levelName(ConsoleLevel level);

// The message's source as the line shows it: the percent-decoded path after
// the packaged host for a packaged address (query and fragment left out),
// any other address as given.
std::string consoleSource(std::string_view sourceUrl);

// "<level> <source>:<line>: <message>"; without a line number (0) the place
// is the source alone, without a source the place is left out.
std::string consoleLine(ConsoleLevel level, std::string_view message, int lineNumber, std::string_view sourceUrl);

// Warnings yellow, errors red, the rest plain.
terminal::Colour colourFor(ConsoleLevel level);

} // namespace brn::browser
