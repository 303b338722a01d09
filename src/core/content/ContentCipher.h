#pragma once
// The content cipher: AES-256 with full blocks chained as CBC and the tail
// enciphered byte by byte (CFB-8) from the last ciphertext block. Stream
// layout: 8 random seed bytes, then ciphertext exactly as long as the
// plaintext. Key = SHA-256 of the password's UTF-8 bytes, untrimmed;
// IV = seed followed by eight zero bytes. There is no integrity check.
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn {

class CipherError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class THTMLEncryption {
public:
  // The built-in password: the "WEBVIEW2LOADER_VER" resource of the given
  // executable image (default: our own), unscrambled and decoded from UTF-16LE.
  static std::string GetPassword();
  static std::string GetPassword(const std::string& imagePath);

  // Stream forms: read from the input's current position to its end, write
  // at the output's current position. A null stream is reported as such.
  void EncryptStream(std::istream* InputStream, std::ostream* OutputStream, const std::string& Password);
  void DecryptStream(std::istream* InputStream, std::ostream* OutputStream, const std::string& Password);
  void EncryptFile(const std::string& SourceFile, const std::string& DestFile, const std::string& Password);
  void DecryptFile(const std::string& SourceFile, const std::string& DestFile, const std::string& Password);

  // Buffer forms used on the hot paths (no stream copies).
  static std::string encrypt(std::string_view plain, const std::string& password);
  static std::string decrypt(std::string_view encrypted, const std::string& password);
  // Decrypts in place: `data` holds seed + ciphertext and ends holding the plaintext.
  static void decryptInPlace(std::string& data, const std::string& password);

  // Scrambling of the stored built-in password (shared with the packaging tool).
  static std::string scramblePassword(const std::string& password);
};

} // namespace brn
