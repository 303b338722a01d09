#include "content/ContentCipher.h"
#include "content/ExecutableImage.h"
#include "TestSupport.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <sstream>

using brn::CipherError;
using brn::THTMLEncryption;

namespace {

// A deliberately naive decryption of the stored format, one AES block at a
// time, so that the optimised implementation is checked bit for bit.
std::string referenceDecrypt(const std::string& enc, const std::string& password) {
  unsigned char key[32];
  SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
  auto block = [&](const unsigned char* in, unsigned char* out, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr, encrypt);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    EVP_CipherUpdate(ctx, out, &n, in, 16);
    EVP_CIPHER_CTX_free(ctx);
  };
  unsigned char reg[16] = {0};
  std::memcpy(reg, enc.data(), 8);
  std::string c = enc.substr(8), p(c.size(), '\0');
  size_t full = c.size() / 16 * 16;
  for (size_t i = 0; i < full; i += 16) {
    unsigned char out[16];
    block(reinterpret_cast<const unsigned char*>(c.data() + i), out, false);
    for (int k = 0; k < 16; ++k) p[i + k] = char(out[k] ^ reg[k]);
    std::memcpy(reg, c.data() + i, 16);
  }
  for (size_t i = full; i < c.size(); ++i) {
    unsigned char s[16];
    block(reg, s, true);
    p[i] = char(c[i] ^ s[0]);
    std::memmove(reg, reg + 1, 15);
    reg[15] = static_cast<unsigned char>(c[i]);
  }
  return p;
}

std::string sample(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) & 0xFF);
  return s;
}

} // namespace

TEST(Cipher, FollowsTheStoredChainingRuleForEveryTailLength) {
  for (size_t n : {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 48, 100, 4096 + 5}) {
    const std::string plain = sample(n);
    const std::string enc = THTMLEncryption::encrypt(plain, "pass word");
    ASSERT_EQ(enc.size(), n + 8) << n;
    EXPECT_EQ(referenceDecrypt(enc, "pass word"), plain) << n;
    EXPECT_EQ(THTMLEncryption::decrypt(enc, "pass word"), plain) << n;
  }
}

TEST(Cipher, SeedIsFreshAndPasswordIsTakenUntrimmed) {
  const std::string plain = "<html>same text</html>";
  const auto a = THTMLEncryption::encrypt(plain, "secret");
  const auto b = THTMLEncryption::encrypt(plain, "secret");
  EXPECT_NE(a, b);
  EXPECT_EQ(THTMLEncryption::decrypt(b, "secret"), plain);
  // A leading blank is part of the key: accepted, and a different key.
  const auto c = THTMLEncryption::encrypt(plain, " secret");
  EXPECT_EQ(THTMLEncryption::decrypt(c, " secret"), plain);
  EXPECT_NE(THTMLEncryption::decrypt(c, "secret"), plain);
  // A wrong password is not detected: same length, no error.
  EXPECT_EQ(THTMLEncryption::decrypt(a, "wrong").size(), plain.size());
}

TEST(Cipher, ReportsErrorsWithTheirTexts) {
  auto message = [](auto&& fn) {
    try {
      fn();
    } catch (const CipherError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  THTMLEncryption c;
  std::istringstream in("data");
  std::ostringstream out;
  EXPECT_EQ(message([&] { c.EncryptStream(nullptr, &out, "p"); }), "Input stream is nil");
  EXPECT_EQ(message([&] { c.DecryptStream(&in, nullptr, "p"); }), "Output stream is nil");
  EXPECT_EQ(message([&] { c.EncryptStream(&in, &out, " \t\r\n"); }), "Password cannot be empty");
  EXPECT_EQ(message([&] { THTMLEncryption::decrypt(std::string(7, 'x'), "p"); }),
            "Invalid encrypted file: too small to contain IV");
  // Fewer than eight bytes left from the current position, whatever the total size.
  std::istringstream positioned(std::string(20, 'x'));
  positioned.seekg(13);
  EXPECT_EQ(message([&] { c.DecryptStream(&positioned, &out, "p"); }),
            "Invalid encrypted file: too small to contain IV");
  EXPECT_EQ(message([&] { c.EncryptFile("/nonexistent/a", "/tmp/b", "p"); }),
            "Source file does not exist: /nonexistent/a");
  EXPECT_EQ(message([&] { c.DecryptFile("/nonexistent/a", "/tmp/b", "p"); }),
            "Encrypted file does not exist: /nonexistent/a");
  EXPECT_EQ(message([] { THTMLEncryption::GetPassword("/nonexistent/image"); }), "Encryption resource not found");
}

TEST(Cipher, StreamsWorkFromTheirCurrentPositions) {
  THTMLEncryption c;
  std::istringstream in("IGNORED|payload text");
  in.seekg(8);
  std::ostringstream enc;
  enc << "HEAD";
  c.EncryptStream(&in, &enc, "k");
  std::istringstream encIn(enc.str());
  encIn.seekg(4);
  std::ostringstream plain;
  c.DecryptStream(&encIn, &plain, "k");
  EXPECT_EQ(plain.str(), "payload text");
  // Empty plaintext: exactly the eight seed bytes, and back to nothing.
  std::istringstream empty("");
  std::ostringstream seedOnly;
  c.EncryptStream(&empty, &seedOnly, "k");
  EXPECT_EQ(seedOnly.str().size(), 8u);
  EXPECT_EQ(THTMLEncryption::decrypt(seedOnly.str(), "k"), "");
}

TEST(Cipher, FileFormsRoundTrip) {
  brn::test::TempDir dir;
  brn::test::writeFile(dir.file("plain.bin"), sample(1000));
  THTMLEncryption c;
  c.EncryptFile(dir.file("plain.bin"), dir.file("enc.bin"), "pw");
  c.DecryptFile(dir.file("enc.bin"), dir.file("back.bin"), "pw");
  EXPECT_EQ(brn::test::readFile(dir.file("back.bin")), sample(1000));
  EXPECT_EQ(brn::test::readFile(dir.file("enc.bin")).size(), 1008u);
}
