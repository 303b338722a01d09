#pragma once
// Finds the data appended after the end of our executable image (the
// overlay, which holds the application's archive) and copies it to memory.
#include <cstdint>
#include <optional>
#include <string>

namespace brn {

// True when an overlay was copied into `output`; `output` is cleared on entry.
// PE images ("MZ") follow the PE section table; ELF images their section and
// program headers (ELF class 32 or 64, little-endian; others are refused).
// Progress and refusals go to the debug output only. A file that ends inside
// the headers it announces throws std::runtime_error.
bool ExtractAppendedZipToStream(const std::string& exePath, std::optional<std::string>& output);

// Where the overlay lies in the file, for reading it in place.
struct OverlayRange {
  uint64_t offset = 0;
  uint64_t size = 0;
};
// The same checks and debug lines as ExtractAppendedZipToStream, without
// copying: true when there is an overlay, and `range` says where.
bool FindAppendedZip(const std::string& exePath, OverlayRange& range);

} // namespace brn
