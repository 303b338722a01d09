// The overlay locator over ELF and PE images, the resource reader, and the
// store filled from the appended archive (entries ending ".bnmx" decrypted
// with a fixed password). An input that starts like an archive is also
// loaded as the archive itself.
//
// Invariants: for an ELF image the overlay found through the file is the
// part after the image end computed from the bytes in memory; every stored
// entry is found again under its own name with its own bytes.
#include "FuzzSupport.h"
#include "content/ExecutableImage.h"
#include "content/MemoryFileStore.h"
#include "content/OverlayLocator.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

void checkStore(const brn::MemoryFileStore& store) {
  for (const auto* collection : {&store.textFiles(), &store.binaryFiles()}) {
    for (const auto& entry : collection->entries()) {
      const brn::StoreHit hit = store.lookup(entry.name);
      FUZZ_CHECK(hit.entry == &entry);
      FUZZ_CHECK(hit.binary == (collection == &store.binaryFiles()));
      FUZZ_CHECK(!entry.bytes.empty());
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brn;
  const std::string_view bytes = fuzz::asText(data, size);
  const std::string path = fuzz::writeScratchFile("image", bytes);

  std::optional<std::string> overlay;
  bool found = false;
  try {
    found = ExtractAppendedZipToStream(path, overlay);
  } catch (const std::runtime_error&) {
  }
  FUZZ_CHECK(found == overlay.has_value());
  if (found) FUZZ_CHECK(!overlay->empty() && overlay->size() <= bytes.size());

  if (bytes.substr(0, 4) == "\x7F" "ELF") {
    try {
      const uint64_t end = image::elfImageEnd(bytes);
      FUZZ_CHECK(found == (end < bytes.size()));
      if (found) FUZZ_CHECK(*overlay == bytes.substr(end));
    } catch (const std::runtime_error&) {
    }
    try {
      for (const auto& r : image::listResources(path))
        FUZZ_CHECK(image::findResource(path, r.type, r.name).has_value());
    } catch (const std::runtime_error&) {
    }
  }

  MemoryFileStore store;
  store.setContentPassword("fuzz password");
  try {
    store.LoadZipFromExe(path, [](const std::string&) {});
  } catch (const std::runtime_error&) {
  }
  checkStore(store);

  if (bytes.substr(0, 2) == "PK") {
    try {
      store.loadZipFromBuffer(std::string(bytes));
    } catch (const std::runtime_error&) {
    }
    checkStore(store);
  }
  return 0;
}
