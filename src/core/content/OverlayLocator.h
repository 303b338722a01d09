#pragma once
// Finds the data appended after the end of our executable image (the
// overlay, which holds the application's archive) and copies it to memory.
#include <optional>
#include <string>

namespace brn {

// True when an overlay was copied into `output`; `output` is cleared on entry.
// PE images ("MZ") follow the PE section table; ELF images their section and
// program headers (ELF class 32 or 64, little-endian; others are refused).
// Progress and refusals go to the debug output only. A file that ends inside
// the headers it announces throws std::runtime_error.
bool ExtractAppendedZipToStream(const std::string& exePath, std::optional<std::string>& output);

} // namespace brn
