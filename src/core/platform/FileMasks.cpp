/*
 * Compiles a mask into tokens once and matches names against them. Mask and name both pass through
 * codePoints() and fold(), so "?" and sets work on whole characters rather than bytes, and
 * tokenMatches() can compare plain numbers.
 */
#include "platform/FileMasks.h"

#include <stdexcept>

namespace brn::platform {

namespace {

char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Code points of a UTF-8 text; a byte that does not start a well-formed
// sequence stands for itself (as 0xDC00 + byte) so any name can be matched.
std::u32string codePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      out += cp;
      i += len;
    } else {
      // Only one byte is consumed, so decoding resumes right after it: 0xE9 followed by "x"
      // becomes 0xDCE9 and then "x".
      out += char32_t(0xDC00 + c);
      ++i;
    }
  }
  return out;
}

} // namespace

FileMask::FileMask(std::string_view mask) {
  if (mask == "*.*") {
    all_ = true;
    return;
  }
  const std::u32string m = codePoints(mask);
  for (size_t i = 0; i < m.size(); ++i) {
    Token t;
    t.kind = Token::Literal;
    if (m[i] == U'*') {
      // A run of stars matches the same names as one star, so "a**b" is stored like "a*b".
      if (!tokens_.empty() && tokens_.back().kind == Token::AnyRun) continue;
      t.kind = Token::AnyRun;
    } else if (m[i] == U'?') {
      t.kind = Token::AnyOne;
    } else if (m[i] == U'[') {
      t.kind = Token::Set;
      size_t j = i + 1;
      if (j < m.size() && m[j] == U'!') {
        t.negated = true;
        ++j;
      }
      bool closed = false;
      for (; j < m.size(); ++j) {
        // "[]" closes at once and matches no character; "[!]" matches any one character.
        if (m[j] == U']') {
          closed = true;
          break;
        }
        // A "-" just before the closing bracket is an ordinary member: "[a-]" holds "a" and "-".
        // Both ends are folded, so "[A-F]" also matches "c".
        if (j + 2 < m.size() && m[j + 1] == U'-' && m[j + 2] != U']') {
          t.ranges.push_back({fold(m[j]), fold(m[j + 2])});
          j += 2;
        } else {
          t.ranges.push_back({fold(m[j]), fold(m[j])});
        }
      }
      if (!closed) throw std::invalid_argument("Invalid mask: " + std::string(mask));
      i = j;
    } else {
      t.ch = fold(m[i]);
    }
    tokens_.push_back(std::move(t));
  }
}

bool FileMask::tokenMatches(const Token& t, char32_t c) const {
  switch (t.kind) {
  case Token::Literal: return t.ch == c;
  case Token::AnyOne: return true;
  case Token::Set: {
    bool in = false;
    for (const Range& r : t.ranges)
      if (c >= r.from && c <= r.to) in = true;
    return in != t.negated;
  }
  case Token::AnyRun: break;
  }
  return false;
}

bool FileMask::matches(std::string_view name) const {
  if (all_) return true;
  std::u32string s = codePoints(name);
  for (auto& c : s) c = fold(c);
  // Greedy matching that backs up to the last "*" on a mismatch: linear in
  // practice and never worse than names x mask.
  size_t si = 0, ti = 0;
  size_t starToken = std::string::npos, starName = 0;
  while (si < s.size()) {
    if (ti < tokens_.size() && tokens_[ti].kind == Token::AnyRun) {
      // The star first takes nothing; its position is remembered so that it can take more later.
      starToken = ti++;
      starName = si;
    } else if (ti < tokens_.size() && tokenMatches(tokens_[ti], s[si])) {
      ++ti;
      ++si;
    } else if (starToken != std::string::npos) {
      // The last star takes one more character and the tokens after it start again. For "*ab" and
      // "aab", "b" fails against the second "a", so the star takes the first "a" and "ab" then
      // fits.
      ti = starToken + 1;
      si = ++starName;
    } else {
      return false;
    }
  }
  while (ti < tokens_.size() && tokens_[ti].kind == Token::AnyRun) ++ti;
  // A token left here needs a character the name no longer has, so "a?" does not match "a".
  return ti == tokens_.size();
}

} // namespace brn::platform
