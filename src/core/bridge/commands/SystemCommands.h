#pragma once
// "web.system.notification" and "web.system.getSysInfo", and the script
// that reports a click on a notification to the page.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/NotificationService.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace brn::bridge {

inline constexpr std::string_view kNotificationDefaultCallback = "webSystemNotificationCallback";

// How much of each text the notification area shows, in UTF-16 units.
inline constexpr std::size_t kNotificationTipLength = 127;
inline constexpr std::size_t kNotificationBodyLength = 255;
inline constexpr std::size_t kNotificationTitleLength = 63;

// Builds the system information object (platform::GetSystemInfoJSON by default).
using SystemInfoSource = std::function<nlohmann::ordered_json()>;

// The first `units` UTF-16 code units of the UTF-8 text, never splitting a
// character (a character outside the BMP takes two units).
std::string cutToUtf16Units(std::string_view text, std::size_t units);

// The notification for a message's texts, with every text cut to its length.
platform::Notification makeNotification(std::string name, std::string_view title, std::string_view body,
                                        std::string_view appTitle);

// Run in the main browser when the user clicks a notification.
std::string notificationClickScript(std::string_view name);

// `appTitle` is the settings' AppTitle, for the notification icon's tip.
void registerSystemCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::NotificationService& notifications,
                            std::string appTitle, SystemInfoSource systemInfo = {});

} // namespace brn::bridge
