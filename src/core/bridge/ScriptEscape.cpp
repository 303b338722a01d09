#include "bridge/ScriptEscape.h"

namespace brn::bridge {

namespace {

// One pass over the text gives the same result as replacing backslashes,
// then quotes, then CR LF, LF and CR in turn: no replacement produces a
// character that a later one would touch.
std::string escape(std::string_view text, bool foldBreaks) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '"': out += "\\\""; break;
    case '\r':
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        out += foldBreaks ? "\\n" : "\\r\\n";
        ++i;
      } else {
        out += foldBreaks ? "\\n" : "\\r";
      }
      break;
    case '\n': out += "\\n"; break;
    default: out += c; break;
    }
  }
  return out;
}

} // namespace

std::string EscapeForScript(std::string_view text) { return escape(text, false); }

std::string EscapeForScriptFoldingBreaks(std::string_view text) { return escape(text, true); }

} // namespace brn::bridge
