#include "content/DirectivePrologue.h"

namespace brn {
namespace {

// A small forward scanner over the source's leading tokens; it knows just
// enough of the language for white space, comments and string literals.
struct Scanner {
  std::string_view s;
  std::size_t pos = 0;

  bool at(std::string_view text) const { return s.substr(pos, text.size()) == text; }
  bool atEnd() const { return pos >= s.size(); }

  // Length of a line terminator at `pos` (LF, CR, CR LF, U+2028, U+2029), or 0.
  std::size_t lineBreak() const {
    if (at("\r\n")) return 2;
    if (at("\n") || at("\r")) return 1;
    if (at("\xE2\x80\xA8") || at("\xE2\x80\xA9")) return 3;
    return 0;
  }
  // Length of white space other than a line break at `pos`, or 0.
  std::size_t blank() const {
    if (atEnd()) return 0;
    const char c = s[pos];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return 1;
    if (at("\xC2\xA0")) return 2;     // no-break space
    if (at("\xEF\xBB\xBF")) return 3; // byte-order mark inside the source
    return 0;
  }

  // Skips white space and comments; true when a line break was among them.
  // False from `ok` when a comment is not closed.
  bool skipTrivia(bool& ok) {
    bool crossedLine = false;
    ok = true;
    while (!atEnd()) {
      if (std::size_t n = blank()) {
        pos += n;
      } else if (std::size_t n = lineBreak()) {
        pos += n;
        crossedLine = true;
      } else if (at("//")) {
        while (!atEnd() && !lineBreak()) ++pos;
      } else if (at("/*")) {
        const std::size_t end = s.find("*/", pos + 2);
        if (end == std::string_view::npos) {
          ok = false;
          return crossedLine;
        }
        for (Scanner inner{s.substr(0, end), pos}; !inner.atEnd(); ++inner.pos)
          if (inner.lineBreak()) crossedLine = true;
        pos = end + 2;
      } else {
        break;
      }
    }
    return crossedLine;
  }

  // At a quote: moves past the string literal; false when it does not end
  // on its line.
  bool skipString() {
    const char quote = s[pos++];
    while (!atEnd()) {
      const char c = s[pos];
      if (c == quote) {
        ++pos;
        return true;
      }
      if (c == '\\') {
        ++pos;
        if (std::size_t n = lineBreak()) pos += n; // a line continuation
        else if (!atEnd()) ++pos;
        continue;
      }
      if (lineBreak()) return false;
      ++pos;
    }
    return false;
  }

  // True when the token at `pos` can carry on an expression begun on an
  // earlier line, so no ";" is supplied at the line break between them.
  bool continuesExpression() const {
    if (atEnd()) return false;
    static constexpr std::string_view operators = "([.,?+-*/%=<>&|^`";
    if (operators.find(s[pos]) != std::string_view::npos) return true;
    for (std::string_view word : {std::string_view("in"), std::string_view("instanceof")}) {
      if (!at(word)) continue;
      const std::size_t next = pos + word.size();
      const char c = next < s.size() ? s[next] : ' ';
      const bool partOfName = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '$' || (static_cast<unsigned char>(c) >= 0x80);
      if (!partOfName) return true;
    }
    return false;
  }
};

} // namespace

std::string insertAfterDirectivePrologue(std::string_view script, std::string_view code) {
  Scanner scan{script};
  if (scan.at("\xEF\xBB\xBF")) scan.pos = 3;
  bool needsBreak = false; // a "#!" line that is all there is
  if (scan.at("#!")) {
    while (!scan.atEnd() && !scan.lineBreak()) ++scan.pos;
    if (scan.atEnd()) needsBreak = true;
    else scan.pos += scan.lineBreak();
  }
  // Where `code` goes when no statement follows: right after the last
  // directive (trailing comments must not swallow it).
  std::size_t afterPrologue = scan.pos;
  bool openDirective = false; // the last directive has no ";" of its own
  std::size_t insertAt = std::string_view::npos;
  while (insertAt == std::string_view::npos) {
    bool ok = true;
    scan.skipTrivia(ok);
    if (!ok || scan.atEnd()) break;
    const std::size_t statement = scan.pos;
    const char c = script[scan.pos];
    if (c != '"' && c != '\'') {
      insertAt = statement;
      break;
    }
    if (!scan.skipString()) {
      insertAt = statement;
      break;
    }
    const std::size_t literalEnd = scan.pos;
    const bool crossedLine = scan.skipTrivia(ok);
    if (ok && scan.at(";")) {
      ++scan.pos;
      afterPrologue = scan.pos;
      openDirective = false;
    } else if (ok && (scan.atEnd() || (crossedLine && !scan.continuesExpression()))) {
      afterPrologue = literalEnd; // ended by the line break (or the end)
      openDirective = true;
      scan.pos = literalEnd;
    } else {
      insertAt = statement; // a string that starts an expression: "a" + b;
    }
  }
  std::string out;
  out.reserve(script.size() + code.size() + 2);
  if (insertAt == std::string_view::npos) {
    out.append(script.substr(0, afterPrologue));
    if (needsBreak) out += '\n';
    if (openDirective) out += ';';
    out.append(code);
    out.append(script.substr(afterPrologue));
    return out;
  }
  out.append(script.substr(0, insertAt));
  if (openDirective) out += ';';
  out.append(code);
  out.append(script.substr(insertAt));
  return out;
}

} // namespace brn
