#include "content/DecryptionCheck.h"

#include "content/MimeTypes.h"

namespace brn {

bool LooksLikeNoise(std::string_view bytes) {
  // Short entries say too little either way.
  if (bytes.size() < 32) return false;
  size_t controls = 0;
  for (unsigned char c : bytes)
    // NUL is left out: UTF-16 text is full of it.
    if (c > 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') ++controls;
  return controls * 100 > bytes.size();
}

void DecryptionCheck::add(std::string_view storeName, std::string_view decrypted) {
  if (!IsTextContentType(storeName) || decrypted.size() < 32) return;
  ++textEntries_;
  if (LooksLikeNoise(decrypted)) ++noiseEntries_;
}

} // namespace brn
