/*
 * Shows desktop notifications for the page and hands it the system information as an object. Texts
 * for a notification are cut to fixed lengths by makeNotification before the service sees them. A
 * click goes the other way, as a script that calls the page's handler with the notification's
 * name.
 */
#include "bridge/commands/SystemCommands.h"

#include "bridge/Replies.h"
#include "platform/SystemInfo.h"

#include <algorithm>

namespace brn::bridge {

// Cuts UTF-8 text to a length counted in UTF-16 units without splitting a character. A four-byte
// character needs a surrogate pair and costs 2, all others cost 1.
std::string cutToUtf16Units(std::string_view text, std::size_t units) {
  std::size_t used = 0, i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; a stray continuation byte (0x80 to 0xBF) counts as one, so
    // the loop always moves on.
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t cost = len == 4 ? 2 : 1;
    // With room for 3 units, "ab" and an emoji stop at "ab": 2 used plus 2 is over the limit.
    if (used + cost > units) break;
    used += cost;
    // A sequence broken off at the end of the text would otherwise carry `i` past its size.
    i = std::min(text.size(), i + len);
  }
  return std::string(text.substr(0, i));
}

platform::Notification makeNotification(std::string name, std::string_view title, std::string_view body,
                                        std::string_view appTitle) {
  platform::Notification n;
  n.name = std::move(name);
  n.title = cutToUtf16Units(title, kNotificationTitleLength);
  n.body = cutToUtf16Units(body, kNotificationBodyLength);
  // The suffix is added before the cut, so a long program title pushes it out.
  n.tip = cutToUtf16Units(std::string(appTitle) + " Notification", kNotificationTipLength);
  return n;
}

std::string notificationClickScript(std::string_view name) {
  return "if (web && web.events && web.events.onNotificationClick) web.events.onNotificationClick(" +
         reply::text(name) + ");";
}

// `notifications` is held by reference and must outlive the handlers; an empty `systemInfo` is
// replaced by the platform's own source.
void registerSystemCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::NotificationService& notifications,
                            std::string appTitle, SystemInfoSource systemInfo) {
  const ScriptRunner runScript = env.runScript;
  if (!systemInfo) systemInfo = [] { return platform::GetSystemInfoJSON(); };

  dispatcher.onCommand("web.system.notification", [runScript, &notifications, appTitle](const PageMessage& m) {
    runCommand(
        m, runScript, [](std::string_view) { return std::string("false, false"); },
        [&](CommandContext& c) {
          const std::string name = c.text("name");
          const std::string title = c.text("title");
          // Name and title are both needed, while the body may be empty. This refusal passes one
          // false, an error two.
          if (name.empty() || title.empty()) {
            c.reply(reply::boolean(false));
            return;
          }
          notifications.show(makeNotification(name, title, c.text("body"), appTitle));
          c.reply("true, true");
        },
        CallbackRead::Text, kNotificationDefaultCallback);
  });

  dispatcher.onCommand("web.system.getSysInfo", [runScript, systemInfo](const PageMessage& m) {
    runCommand(m, runScript, [](std::string_view) { return std::string(reply::null); },
               [&](CommandContext& c) {
                 // Bare, so the page receives an object. Bytes that are not
                 // UTF-8 (a firmware string) are replaced rather than failing.
                 c.reply(systemInfo().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
               });
  });
}

} // namespace brn::bridge
