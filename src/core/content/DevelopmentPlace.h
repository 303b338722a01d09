#pragma once
// The main window's place during a development run, kept across the hosts
// the packer starts one after another when the project file changes: the
// packer holds a memory file open for the whole run and names it in
// kPlaceDescriptorVariable; each host reads the place the previous one left
// there when it opens its window, and writes its own whenever the window
// moves or is resized. The place is the outer rectangle, frame included, as
// the per-user store saves it.
#include <optional>
#include <string>
#include <string_view>

namespace brn::dev {

inline constexpr char kPlaceDescriptorVariable[] = "BRENNIMAR_DEV_PLACE_FD";

struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowPlace&) const = default;
};

// "x y width height\n", and back: four integers, the size above zero;
// anything else is no place.
std::string encodePlace(const WindowPlace& place);
std::optional<WindowPlace> decodePlace(std::string_view text);

// Reads the place from the start of the open file; none when it holds none.
std::optional<WindowPlace> readPlace(int fd);
// Puts the place at the start of the file, in place of what was there.
// Returns false when it cannot be written.
bool writePlace(int fd, const WindowPlace& place);

} // namespace brn::dev
