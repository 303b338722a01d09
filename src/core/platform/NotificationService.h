#pragma once
// Desktop notifications the page shows with "web.system.notification".
// The texts arrive already cut to the lengths the notification area takes.
#include <string>

namespace brn::platform {

struct Notification {
  std::string name;  // reported back to the page when the user clicks it
  std::string title; // at most 63 characters
  std::string body;  // at most 255 characters
  std::string tip;   // the icon's tool tip, at most 127 characters
};

class NotificationService {
public:
  virtual ~NotificationService() = default;
  // Shows the notification with an icon of its own that disappears after a
  // few seconds, and remembers its name for a click. Throws on failure.
  virtual void show(const Notification& notification) = 0;
};

} // namespace brn::platform
