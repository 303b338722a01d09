#pragma once
// File-name masks of the folder listing: "*" any run of characters, "?" one
// character, "[abc]", "[a-z]" and "[!abc]" sets; letters match without
// regard to case (ASCII). The mask "*.*" matches every name, dotted or not.
#include <string>
#include <string_view>
#include <vector>

namespace brn::platform {

class FileMask {
public:
  // Throws std::invalid_argument for a set that is not closed with "]".
  explicit FileMask(std::string_view mask);

  bool matches(std::string_view name) const;

private:
  struct Range {
    char32_t from, to;
  };
  struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    char32_t ch = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };
  bool tokenMatches(const Token& t, char32_t c) const;

  bool all_ = false;
  std::vector<Token> tokens_;
};

} // namespace brn::platform
