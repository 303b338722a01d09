#pragma once
// The page's clipboard on QClipboard (the X11 CLIPBOARD selection).
#include "platform/ClipboardService.h"

namespace brn::host {

class TClipboardService : public platform::ClipboardService {
public:
  std::string readText() override;
  void writeText(const std::string& text) override;
};

} // namespace brn::host
