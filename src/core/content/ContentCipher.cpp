#include "content/ContentCipher.h"

#include "common/Text.h"
#include "content/ExecutableImage.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <filesystem>

namespace brn {
namespace {

// Length of the random seed stored ahead of the ciphertext, and so the amount by which encrypted
// data outgrows its plaintext: 5 bytes become 13.
constexpr size_t kSeedSize = 8;
constexpr size_t kBlock = 16;
// Shared with the packaging tool: each stored byte is XORed with this and its index.
constexpr unsigned char kScrambleConstant = 0x5C;

// Key and IV material that is wiped however the operation ends.
struct Secrets {
  std::array<unsigned char, 32> key{};
  // The zero start matters: encrypt and decryptInPlace fill only the first eight bytes, and the
  // other eight must be equal on both sides or the first block would not decrypt.
  std::array<unsigned char, kBlock> iv{};
  ~Secrets() {
    // OPENSSL_cleanse rather than memset, because a compiler may drop a plain memset on memory
    // that is about to go out of use.
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(iv.data(), iv.size());
  }
};

// Trimming serves this check alone: a password of blanks is refused, but one with blanks around it
// passes and is hashed with them.
void requirePassword(const std::string& password) {
  if (text::trim(password).empty()) throw CipherError("Password cannot be empty");
}

void deriveKey(const std::string& password, Secrets& s) {
  SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), s.key.data());
}

// Lets unique_ptr release the context on every way out, including the throws that follow its
// creation.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Runs one OpenSSL cipher over `len` bytes in place, no padding.
void runCipher(const EVP_CIPHER* cipher, bool encrypt, const Secrets& s, const unsigned char* iv,
               unsigned char* data, size_t len) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, s.key.data(), iv, encrypt ? 1 : 0) != 1)
    throw CipherError("Cipher initialisation failed");
  // No final call is made, so each update must hand over all its blocks. With padding on,
  // decryption would hold back the last block, and encryption would expect a padding block to
  // follow.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // EVP takes int lengths: feed large buffers in slices.
  constexpr size_t kSlice = size_t(1) << 30;
  size_t done = 0;
  while (done < len) {
    // A full slice is 1 GiB, which fits an int and is a multiple of 16, so no block is split
    // between slices. The context carries the chaining from one slice to the next.
    size_t n = std::min(kSlice, len - done);
    int outLen = 0;
    if (EVP_CipherUpdate(ctx.get(), data + done, &outLen, data + done, int(n)) != 1)
      throw CipherError("Cipher operation failed");
    done += n;
  }
}

// The chaining rule: full blocks as CBC from the IV, then the tail byte by
// byte with the block encryption of a shifting register (this is CFB-8 whose
// register starts at the last ciphertext block, or the IV for short data).
void transform(bool encrypt, const Secrets& s, unsigned char* data, size_t n) {
  // For 37 bytes, full is 32 and the tail is 5. For 10 bytes, full is 0, the CBC step is skipped
  // and the tail starts from the IV.
  const size_t full = n - n % kBlock;
  std::array<unsigned char, kBlock> reg = s.iv;
  if (full) {
    // When decrypting in place the last ciphertext block is overwritten: keep it first.
    if (!encrypt) std::memcpy(reg.data(), data + full - kBlock, kBlock);
    runCipher(EVP_aes_256_cbc(), encrypt, s, s.iv.data(), data, full);
    // When encrypting, the last ciphertext block exists only after the CBC run, so here the copy
    // comes after it, the reverse of the decrypting case.
    if (encrypt) std::memcpy(reg.data(), data + full - kBlock, kBlock);
  }
  if (n > full) runCipher(EVP_aes_256_cfb8(), encrypt, s, reg.data(), data + full, n - full);
  OPENSSL_cleanse(reg.data(), reg.size());
}

std::string readRest(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string THTMLEncryption::encrypt(std::string_view plain, const std::string& password) {
  requirePassword(password);
  Secrets s;
  deriveKey(password, s);
  if (RAND_bytes(s.iv.data(), int(kSeedSize)) != 1) throw CipherError("Random source failed");
  std::string out;
  out.reserve(kSeedSize + plain.size());
  out.append(reinterpret_cast<const char*>(s.iv.data()), kSeedSize);
  out.append(plain);
  transform(true, s, reinterpret_cast<unsigned char*>(out.data() + kSeedSize), plain.size());
  return out;
}

void THTMLEncryption::decryptInPlace(std::string& data, const std::string& password) {
  requirePassword(password);
  if (data.size() < kSeedSize) throw CipherError("Invalid encrypted file: too small to contain IV");
  Secrets s;
  deriveKey(password, s);
  std::memcpy(s.iv.data(), data.data(), kSeedSize);
  auto* base = reinterpret_cast<unsigned char*>(data.data());
  unsigned char* cipher = base + kSeedSize;
  // Data of exactly eight bytes is valid: n is 0, both stages are skipped and the result is an
  // empty string.
  const size_t n = data.size() - kSeedSize;
  const size_t full = n - n % kBlock;

  // The plaintext ends up eight bytes lower than the ciphertext. Decrypting
  // slice by slice and moving each slice while it is still in cache costs far
  // less than a second pass over the whole buffer.
  std::array<unsigned char, kBlock> reg = s.iv;
  if (full) {
    // Must come before the loop, which overwrites this block; the tail's register needs it as
    // ciphertext.
    std::memcpy(reg.data(), cipher + full - kBlock, kBlock);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, s.key.data(), s.iv.data()) != 1)
      throw CipherError("Cipher initialisation failed");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    constexpr size_t kSlice = 64 * 1024;
    for (size_t off = 0; off < full; off += kSlice) {
      // Both full and the slice size are multiples of 16, so each update gets whole blocks and
      // returns as many bytes as it was given.
      const size_t len = std::min(kSlice, full - off);
      int outLen = 0;
      if (EVP_DecryptUpdate(ctx.get(), cipher + off, &outLen, cipher + off, int(len)) != 1)
        throw CipherError("Cipher operation failed");
      // Source and target overlap, hence memmove. The move ends eight bytes short of the next
      // slice, so ciphertext not yet decrypted is left intact.
      std::memmove(base + off, cipher + off, len);
    }
  }
  if (n > full) {
    // At most 15 bytes remain, and the moves above stopped at base + full, eight bytes before
    // them. They are decrypted in a side buffer and then copied down to their final place.
    std::array<unsigned char, kBlock> tail{};
    std::memcpy(tail.data(), cipher + full, n - full);
    runCipher(EVP_aes_256_cfb8(), false, s, reg.data(), tail.data(), n - full);
    std::memcpy(base + full, tail.data(), n - full);
    OPENSSL_cleanse(tail.data(), tail.size());
  }
  OPENSSL_cleanse(reg.data(), reg.size());
  // Drops the last eight bytes, left over once the plaintext has moved down over the seed.
  data.resize(n);
}

std::string THTMLEncryption::decrypt(std::string_view encrypted, const std::string& password) {
  requirePassword(password);
  if (encrypted.size() < kSeedSize) throw CipherError("Invalid encrypted file: too small to contain IV");
  std::string data(encrypted);
  decryptInPlace(data, password);
  return data;
}

void THTMLEncryption::EncryptStream(std::istream* InputStream, std::ostream* OutputStream, const std::string& Password) {
  if (!InputStream) throw CipherError("Input stream is nil");
  if (!OutputStream) throw CipherError("Output stream is nil");
  // Checked before reading, so a refused password leaves the input stream where it was.
  requirePassword(Password);
  std::string plain = readRest(*InputStream);
  std::string out = encrypt(plain, Password);
  // The plaintext copy is wiped as soon as the ciphertext exists; the output buffer holds no
  // plaintext.
  OPENSSL_cleanse(plain.data(), plain.size());
  OutputStream->write(out.data(), std::streamsize(out.size()));
}

void THTMLEncryption::DecryptStream(std::istream* InputStream, std::ostream* OutputStream, const std::string& Password) {
  if (!InputStream) throw CipherError("Input stream is nil");
  if (!OutputStream) throw CipherError("Output stream is nil");
  requirePassword(Password);
  std::string data = readRest(*InputStream);
  decryptInPlace(data, Password);
  OutputStream->write(data.data(), std::streamsize(data.size()));
}

void THTMLEncryption::EncryptFile(const std::string& SourceFile, const std::string& DestFile, const std::string& Password) {
  if (!std::filesystem::exists(SourceFile)) throw CipherError("Source file does not exist: " + SourceFile);
  // Checked before the output is opened, because opening truncates it: a missing source or blank
  // password leaves an existing destination file as it was.
  requirePassword(Password);
  std::ifstream in(SourceFile, std::ios::binary);
  std::ofstream out(DestFile, std::ios::binary | std::ios::trunc);
  if (!in || !out) throw CipherError("Cannot open file: " + (!in ? SourceFile : DestFile));
  EncryptStream(&in, &out, Password);
}

void THTMLEncryption::DecryptFile(const std::string& SourceFile, const std::string& DestFile, const std::string& Password) {
  if (!std::filesystem::exists(SourceFile)) throw CipherError("Encrypted file does not exist: " + SourceFile);
  // As in EncryptFile, this has to precede the truncating open of the destination.
  requirePassword(Password);
  std::ifstream in(SourceFile, std::ios::binary);
  std::ofstream out(DestFile, std::ios::binary | std::ios::trunc);
  if (!in || !out) throw CipherError("Cannot open file: " + (!in ? SourceFile : DestFile));
  DecryptStream(&in, &out, Password);
}

namespace {
// Undoes or applies the XOR, byte by byte. The letter A in UTF-16LE is 41 00 and becomes 1D 5D:
// 0x41 ^ 0x5C ^ 0, then 0x00 ^ 0x5C ^ 1. The index wraps after 256 bytes.
std::string unscramble(std::string_view stored) {
  std::string out(stored);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = char(static_cast<unsigned char>(out[i]) ^ kScrambleConstant ^ static_cast<unsigned char>(i % 256));
  return out;
}

// UTF-16LE → UTF-8 (surrogate pairs joined; a lone surrogate becomes U+FFFD).
std::string utf16leToUtf8(std::string_view b) {
  std::string out;
  auto put = [&](uint32_t cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
  };
  // Reads whole 16-bit units; an odd byte at the end is ignored.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t u = uint8_t(b[i]) | (uint32_t(uint8_t(b[i + 1])) << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      uint32_t l = uint8_t(b[i + 2]) | (uint32_t(uint8_t(b[i + 3])) << 8);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        // Joins a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step
        // of 2 skips the low half. If the second unit is no low surrogate, it is decoded by itself
        // on the next turn.
        put(0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00));
        i += 2;
        continue;
      }
    }
    put((u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::string utf8ToUtf16le(std::string_view s) {
  std::string out;
  auto put16 = [&](uint32_t u) { out += char(u & 0xFF); out += char(u >> 8); };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
    else { cp = c & 0x07; len = 4; }
    // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = U+00E9. The bound on i +
    // k keeps a sequence cut off at the end from reading past the text.
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += len;
    // Code points from 0x10000 need two units: U+1F600 leaves 0xF600, which splits into D83D and
    // DE00.
    if (cp >= 0x10000) { cp -= 0x10000; put16(0xD800 + (cp >> 10)); put16(0xDC00 + (cp & 0x3FF)); }
    else put16(cp);
  }
  return out;
}

std::string passwordFromResource(const std::optional<std::string>& res) {
  if (!res) throw CipherError("Encryption resource not found");
  if (res->empty()) throw CipherError("Encryption resource is empty");
  std::string raw = unscramble(*res);
  // Trimmed here, whereas deriveKey hashes what it is given, so callers get the stored password
  // without its outer blanks.
  std::string password = text::trim(utf16leToUtf8(raw));
  OPENSSL_cleanse(raw.data(), raw.size());
  return password;
}
} // namespace

std::string THTMLEncryption::scramblePassword(const std::string& password) {
  return unscramble(utf8ToUtf16le(password)); // XOR scrambling is its own inverse
}

std::string THTMLEncryption::GetPassword() {
  return passwordFromResource(image::findOwnResource("RCDATA", "WEBVIEW2LOADER_VER"));
}

std::string THTMLEncryption::GetPassword(const std::string& imagePath) {
  return passwordFromResource(image::findResource(imagePath, "RCDATA", "WEBVIEW2LOADER_VER"));
}

} // namespace brn
