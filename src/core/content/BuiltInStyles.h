#pragma once
// The window styles built into every packaged program. The packer writes
// each as a resource of type "VCLSTYLE" named by the style's name in
// capitals; the host lists and applies them from its own image. A style is
// a Qt style sheet.
#include "content/ExecutableImage.h"

#include <string>
#include <vector>

namespace brn::styles {

inline constexpr const char* kStyleResourceType = "VCLSTYLE";

struct BuiltInStyle {
  std::string name; // in capitals
  std::string sheet;
};

const std::vector<BuiltInStyle>& builtInStyles();

// The resources followed by one resource for each built-in style.
std::vector<image::Resource> withBuiltInStyles(std::vector<image::Resource> resources);

} // namespace brn::styles
