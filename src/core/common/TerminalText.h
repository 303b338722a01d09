#pragma once
// Lines for a person's terminal that carry text a page controls (console
// messages, file names it asked for): the text is made printable so that it
// cannot move the cursor, change colours or hide earlier lines, and a line
// gets a colour only where colours are wanted.
#include <string>
#include <string_view>

namespace brn::terminal {

// `text` with every control character shown as an escape: "\x1b" for the
// C0 controls and DEL, "\u009b" for the C1 controls (and "\u202e" for the
// characters that reorder or break a line: bidirectional overrides and
// isolates, line and paragraph separators), "\r" for a carriage
// return, "\xNN" for a byte that is not part of valid UTF-8. A line break
// goes on as a new line indented by two blanks, so a page cannot begin a
// line of its own; tabs stay.
std::string printable(std::string_view text);

enum class Colour { None, Yellow, Red };

// Colours only on a terminal, and not when NO_COLOR is set to a non-empty
// value (`noColor` is its value, null when unset).
bool colourWanted(bool isTerminal, const char* noColor);

// The line in ANSI colour (reset at its end); unchanged for Colour::None.
std::string coloured(std::string_view line, Colour colour);

} // namespace brn::terminal
