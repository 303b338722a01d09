#pragma once
// The file name a browser download is saved under. The engine suggests it
// from what the server or the page says (Content-Disposition, a download
// attribute, the address), so it is hostile input: it may name a path
// ("../.bashrc", "/etc/x", "..\\x"), hide a path in percent escapes, carry
// control characters or be far too long. The host saves every download
// into a folder it has chosen, under a plain name made here, and never over
// a file that is already there.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brn::download {

// The longest name made here, in bytes of UTF-8: the system's limit of 255
// less room for the suffix the engine adds to the file while it is still
// being written (".crdownload", the longer of its two).
inline constexpr std::size_t kMaxNameBytes = 244;

// A name with no folder part, safe to put in a folder the host has chosen:
// - percent escapes are decoded first (the engine hands names taken from an
//   address over still encoded), so an encoded separator is a separator;
// - only the last component after any "/" or "\" is kept;
// - control characters (C0, DEL, C1), the direction overrides that make a
//   name read differently from what it is ("\u202Etxt.exe") and bytes that
//   are not UTF-8 are dropped;
// - spaces around the name and dots at its start are removed: a name with a
//   leading dot would be hidden in the folder, and a hidden file there can
//   be read by the file manager as its own settings (".directory");
//   "." and ".." become nothing this way;
// - an empty result is "download";
// - a name over kMaxNameBytes is cut on a character boundary before its
//   extension, which is kept.
std::string plainFileName(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that `taken`
// does not report as used, each within kMaxNameBytes (the part before the
// extension is shortened for the number). `name` is a plainFileName.
// Nothing when every candidate up to "name (9999).ext" is taken.
std::optional<std::string> freeFileName(const std::string& name,
                                        const std::function<bool(const std::string&)>& taken);

} // namespace brn::download
