#pragma once
// Our executable image: named resources stored as ELF sections, and the
// overlay (everything after the end of the image, where the archive is
// appended). PE images are recognised too, for the overlay rules.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brn::image {

struct Resource {
  std::string type; // "RCDATA", "VCLSTYLE", ...
  std::string name; // as written; looked up without regard to case
  std::string data;
};

// The path of the running executable (/proc/self/exe), unless overridden.
std::string ownPath();
// Lets tools and tests read resources from another image as "our own".
void setOwnPathOverride(std::string path);

// Finds a resource in an ELF image; names and types compare ignoring case.
std::optional<std::string> findResource(const std::string& imagePath, std::string_view type, std::string_view name);
std::optional<std::string> findOwnResource(std::string_view type, std::string_view name);
// All resources of an image, in section order.
std::vector<Resource> listResources(const std::string& imagePath);

// The end of the image (E): for ELF the largest end of any section's file
// data, of the section header table and of the program headers.
// Throws std::runtime_error for a file that is not a readable ELF image.
uint64_t elfImageEnd(std::string_view file);
// The same over a reader of byte ranges (which throws when a range is past the end).
using ByteReader = std::function<std::string(uint64_t offset, uint64_t length)>;
uint64_t elfImageEnd(const ByteReader& read);

// Builds a new ELF image from `elf` (overlay dropped): existing resources
// of the same type and name are replaced, the others kept, new ones added.
// Returns the bytes of the new image; the caller appends the overlay.
std::string writeResources(std::string_view elf, const std::vector<Resource>& resources);

// A copy of a 64-bit ELF image (overlay dropped) without the sections a
// running program never reads: debug information (.debug_*, .zdebug_*) and
// the static symbol table (.symtab, .strtab). Only sections placed after
// every loaded one are dropped, so no index a loaded section or dynamic
// symbol refers to changes; a section still linked to by a kept one stays.
// Other images (32-bit, without section headers) come back unchanged.
std::string dropDebugInfo(std::string_view elf);

} // namespace brn::image
