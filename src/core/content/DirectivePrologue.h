#pragma once
// Puts code of one's own at the start of a JavaScript source without
// changing what the source means: after its directive prologue ("use strict";
// and any other leading string statements), so a strict script stays strict,
// and on the line of the source's first code, so the source keeps its line
// numbers when `code` holds no line break.
#include <string>
#include <string_view>

namespace brn {

// `script` with `code` inserted before its first statement that is not a
// directive (after a byte-order mark, a "#!" line, leading white space and
// comments). A directive ended by a line break rather than ";" gets a ";"
// so `code` does not continue it. `code` should end its own statements.
std::string insertAfterDirectivePrologue(std::string_view script, std::string_view code);

} // namespace brn
