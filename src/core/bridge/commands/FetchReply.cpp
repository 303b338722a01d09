#include "bridge/commands/FetchReply.h"

#include <openssl/evp.h>

namespace brn::bridge {

namespace {

// Input per EVP_EncodeBlock call: a multiple of 3, so only the last block pads.
constexpr std::size_t kBlock = 3 * 1024 * 1024;

std::size_t encodedLength(std::size_t n) { return (n + 2) / 3 * 4; }

// Writes the Base64 of `bytes` at `out`, which has room for the text plus
// one byte (EVP_EncodeBlock ends with a NUL).
void encodeInto(char* out, std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t n = left < kBlock ? left : kBlock;
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), in, static_cast<int>(n));
    out += encodedLength(n);
    in += n;
    left -= n;
  }
}

} // namespace

std::string base64OneLine(std::string_view bytes) {
  std::string out(encodedLength(bytes.size()) + 1, '\0');
  encodeInto(out.data(), bytes);
  out.pop_back();
  return out;
}

std::string fetchSuccessScript(std::string_view callbackId, std::string_view body) {
  const std::string head = "if (window." + std::string(callbackId) + ") {   window." + std::string(callbackId) + "(\"";
  constexpr std::string_view tail = "\", null); }";
  const std::size_t encoded = encodedLength(body.size());
  std::string script(head.size() + encoded + tail.size(), '\0');
  script.replace(0, head.size(), head);
  // The encoder's closing NUL lands on the first byte of the tail, which is
  // written afterwards.
  encodeInto(script.data() + head.size(), body);
  script.replace(head.size() + encoded, tail.size(), tail);
  return script;
}

} // namespace brn::bridge
