#pragma once
// Starting the desktop's web browser the way its desktop entry says, by the
// freedesktop desktop-entry format's rules: the Exec line is split
// by its quoting rules and its field codes expanded into an argument list
// that is started directly, never through a shell, so an address stays one
// argument whatever it holds. The writing side escapes values and Exec
// arguments by the same rules, for the entries the programs install.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brn::platform {

// The value of `key` in group `group` of a desktop entry's text, with the
// general escapes (\s \n \t \r \\) resolved; nullopt when it is missing.
std::optional<std::string> desktopEntryValue(std::string_view entryText, std::string_view group,
                                             std::string_view key);

// An Exec value split into arguments by the quoting rules (double quotes;
// inside them \" \` \$ \\ stand for the character). nullopt for an
// unterminated quote or an empty line.
std::optional<std::vector<std::string>> splitExecLine(std::string_view exec);

// The arguments that open `url` with an Exec value: %u %U %f %F become the
// address (one argument, or in place inside a word for %u and %f), %% a
// percent sign, %i %c %k and the deprecated codes drop out; without any
// address code the address is appended. nullopt when the line cannot be
// split or holds an unknown field code.
std::optional<std::vector<std::string>> execArguments(std::string_view exec, std::string_view url);

// Writing entries. A string value: backslashes doubled and line breaks and
// tabs as their escapes (\n \r \t), so the value stays on its line; other
// control characters are left out.
std::string desktopEntryString(std::string_view value);

// One argument of an Exec value: double-quoted with " ` $ \ escaped and "%"
// doubled so it is never read as a field code. Pass the line through
// desktopEntryString before it goes into the entry.
std::string desktopExecArgument(std::string_view arg);

// Whether a program (a path or a Flatpak application id) is a browser known
// to take "--new-window".
bool takesNewWindowFlag(std::string_view program);

// The arguments that open `url` in a new window of the browser described by
// the desktop entry: its "new-window" action when it has one, else its main
// Exec; "--new-window" is put before the address when the browser (seen
// through env and flatpak run wrappers) is known to take it and the line
// lacks it. nullopt when the entry gives no usable command.
std::optional<std::vector<std::string>> newWindowCommand(std::string_view entryText, std::string_view url);

} // namespace brn::platform
