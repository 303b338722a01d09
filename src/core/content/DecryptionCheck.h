#pragma once
// The cipher carries no check value, so a wrong content password decrypts
// to noise without an error. Encrypted pages, scripts and style sheets are
// text; when every one of them decrypts to bytes that no text file holds,
// the password (or the archive) is wrong and the program must say so rather
// than serve noise.
#include <cstddef>
#include <string_view>

namespace brn {

// True when `bytes` look like the output of decrypting with the wrong key:
// control characters (other than NUL, tab, line feed, form feed and
// carriage return) make up more than 1 % of them. Text in any encoding has
// almost none; uniform noise has about 10 %.
bool LooksLikeNoise(std::string_view bytes);

// Counts the encrypted text entries of one archive and those that decrypted
// to noise.
class DecryptionCheck {
public:
  void add(std::string_view storeName, std::string_view decrypted);
  // Every encrypted text entry is noise (and there is at least one).
  bool contentPasswordWrong() const { return textEntries_ > 0 && noiseEntries_ == textEntries_; }

private:
  size_t textEntries_ = 0;
  size_t noiseEntries_ = 0;
};

} // namespace brn
