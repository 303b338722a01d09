#pragma once
// How much one command moves between the page and the system at a time: a
// file or a network response read into a reply, clipboard text either way.
// Far above any real use; it keeps an endless file or response, or a huge
// clipboard, from exhausting memory (a reply is built whole, and escaping
// or Base64 makes it larger still).
#include <cstdint>

namespace brn::bridge {

inline constexpr std::uint64_t kMaxPageTransferBytes = std::uint64_t(256) << 20;

} // namespace brn::bridge
