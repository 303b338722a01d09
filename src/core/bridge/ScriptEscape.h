#pragma once
// Escaping of texts that a reply or event script places between double
// quotes, so that data, paths and error messages arrive in the page unchanged.
#include <string>
#include <string_view>

namespace brn::bridge {

// Backslash and double quote are escaped; CR LF, LF and CR keep their
// identity as \r\n, \n and \r.
std::string EscapeForScript(std::string_view text);

// As EscapeForScript, but every line break (CR LF, CR or LF) becomes a single
// \n, so the page sees LF-only line breaks.
std::string EscapeForScriptFoldingBreaks(std::string_view text);

} // namespace brn::bridge
