// The content cipher with a fixed password. Decrypting arbitrary bytes must
// give exactly as many bytes as the ciphertext holds (seed excluded), the
// same in every form (buffer, in place, stream), and encrypting any text
// must decrypt back to it.
#include "FuzzSupport.h"
#include "content/ContentCipher.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {
const std::string kPassword = "fuzz password \xC3\xA4";
constexpr size_t kSeed = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using brn::THTMLEncryption;
  const std::string_view bytes = brn::fuzz::asText(data, size);

  std::string plain;
  bool decrypted = true;
  try {
    plain = THTMLEncryption::decrypt(bytes, kPassword);
  } catch (const brn::CipherError&) {
    decrypted = false;
  }
  FUZZ_CHECK(decrypted == (bytes.size() >= kSeed));
  if (decrypted) {
    FUZZ_CHECK(plain.size() == bytes.size() - kSeed);

    std::string inPlace(bytes);
    THTMLEncryption::decryptInPlace(inPlace, kPassword);
    FUZZ_CHECK(inPlace == plain);

    std::istringstream in{std::string(bytes)};
    std::ostringstream out;
    THTMLEncryption().DecryptStream(&in, &out, kPassword);
    FUZZ_CHECK(out.str() == plain);
  }

  const std::string sealed = THTMLEncryption::encrypt(bytes, kPassword);
  FUZZ_CHECK(sealed.size() == bytes.size() + kSeed);
  FUZZ_CHECK(THTMLEncryption::decrypt(sealed, kPassword) == bytes);
  return 0;
}
