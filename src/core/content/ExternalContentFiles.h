#pragma once
// The external encrypted files (*.mdvn) beside a program: found at once,
// read after the archive's entries.
#include "content/StoreArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brn {

// The largest external encrypted file that is loaded.
inline constexpr std::uint64_t kMaxExternalFileBytes = std::uint64_t(2) << 30;

// The *.mdvn files under `folder`, depth first (a folder's files in listing
// order, then each subfolder; linked folders are not followed). Store names
// are relative, "\" between folders, without the ".mdvn".
std::vector<FillPosition> findExternalFiles(const std::string& folder);

// Reads and decrypts one external file. Throws std::runtime_error for a file
// that is not a regular file, is larger than kMaxExternalFileBytes or cannot
// be read or decrypted.
std::string readExternalFile(const FillPosition& pos, const std::string& password);

} // namespace brn
