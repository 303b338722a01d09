// The percent decoders: the page's two-part open messages (UrlDecode and
// the address built from it) and the local path of a "file:" address. Any
// text either decodes or is refused as documented; any bytes written with
// escapes decode back to themselves.
#include "FuzzSupport.h"
#include "bridge/BuiltinMessages.h"
#include "bridge/UrlDecode.h"
#include "content/ResourceServer.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// Every byte as an escape, in alternating letter case; blanks as "+".
std::string encodeAll(std::string_view bytes) {
  static const char upper[] = "0123456789ABCDEF";
  static const char lower[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == ' ') {
      out += '+';
      continue;
    }
    const char* digits = i % 2 ? lower : upper;
    out += '%';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brn;
  const std::string_view text = fuzz::asText(data, size);

  try {
    const std::string decoded = bridge::UrlDecode(text);
    FUZZ_CHECK(decoded.size() <= text.size());
    FUZZ_CHECK(bridge::OpenMessageAddress(text) == "https://" + decoded);
    if (text.find('%') == std::string_view::npos) FUZZ_CHECK(decoded.size() == text.size());
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(text.find('%') != std::string_view::npos);
  }
  FUZZ_CHECK(bridge::UrlDecode(encodeAll(text)) == text);

  const std::string path = localPathForFileUri(text);
  FUZZ_CHECK(!path.empty() && path.front() == '/');
  const std::string expected = !text.empty() && text.front() == '/' ? std::string(text) : "/" + std::string(text);
  FUZZ_CHECK(localPathForFileUri("file:///" + encodeAll(text)) == expected);

  if (const auto name = requestNameFor("file:///" + std::string(text), false)) {
    FUZZ_CHECK(name->find('?') == std::string::npos);
    FUZZ_CHECK(name->size() <= text.size());
  }
  return 0;
}
