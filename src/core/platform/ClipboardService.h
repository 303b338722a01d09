#pragma once
// The system clipboard, as far as the page uses it: plain Unicode text.
#include <string>

namespace brn::platform {

class ClipboardService {
public:
  virtual ~ClipboardService() = default;
  // The clipboard's text, or the empty text when it offers none.
  // Throws std::runtime_error when the clipboard cannot be reached.
  virtual std::string readText() = 0;
  // Replaces the clipboard's contents; the empty text empties it.
  // Throws std::runtime_error when the clipboard cannot be reached.
  virtual void writeText(const std::string& text) = 0;
};

} // namespace brn::platform
