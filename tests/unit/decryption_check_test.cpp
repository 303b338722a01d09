// A wrong content password is told apart from real text content.
#include "content/ContentCipher.h"
#include "content/DecryptionCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace brn;

namespace {

std::string sampleScript() {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "function f" + std::to_string(i) + "(a, b) {\n\treturn a + b; // sum\r\n}\n";
  return s;
}

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

} // namespace

TEST(DecryptionCheck, NoiseFromTheWrongPasswordIsRecognised) {
  const std::string plain = sampleScript();
  const std::string enc = THTMLEncryption::encrypt(plain, "right password");
  EXPECT_FALSE(LooksLikeNoise(THTMLEncryption::decrypt(enc, "right password")));
  EXPECT_TRUE(LooksLikeNoise(THTMLEncryption::decrypt(enc, "wrong password")));
}

TEST(DecryptionCheck, TextInOtherEncodingsIsNotNoise) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with accents", "<p>Grüße, café, naïve — “quoted” text that goes on for a while.</p>\n"},
      {"Latin-1", std::string("<p>Gr\xFC\xDF" "e caf\xE9 na\xEFve, text that goes on for a while here.</p>\n")},
      {"UTF-16", utf16le("<html><body>Some page text in UTF-16 encoding.</body></html>")},
      {"short", std::string("\x01\x02\x03", 3)},
  };
  for (const auto& c : cases) EXPECT_FALSE(LooksLikeNoise(c.bytes)) << c.what;
}

TEST(DecryptionCheck, OnlyWhenEveryEncryptedTextEntryIsNoise) {
  const std::string plain = sampleScript();
  const std::string enc = THTMLEncryption::encrypt(plain, "right password");
  const std::string noise = THTMLEncryption::decrypt(enc, "wrong password");

  DecryptionCheck none;
  EXPECT_FALSE(none.contentPasswordWrong()) << "an archive without encrypted text";

  DecryptionCheck binaryOnly;
  binaryOnly.add("picture.png", noise); // pictures look like noise anyway
  EXPECT_FALSE(binaryOnly.contentPasswordWrong());

  DecryptionCheck wrong;
  wrong.add("index.html", noise);
  wrong.add("scripts\\app.js", noise);
  wrong.add("picture.png", plain);
  EXPECT_TRUE(wrong.contentPasswordWrong());

  DecryptionCheck mixed;
  mixed.add("index.html", plain);
  mixed.add("data.json", noise);
  EXPECT_FALSE(mixed.contentPasswordWrong()) << "one readable page shows the password is right";
}
