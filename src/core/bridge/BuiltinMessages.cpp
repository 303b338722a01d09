/*
 * Ties the page's bare-string messages to functions the host supplies. Registration moves those
 * functions into one shared, constant set that every acting handler holds, so they outlive this
 * call. A handler tests its function only when a message arrives.
 */
#include "bridge/BuiltinMessages.h"

#include "bridge/UrlDecode.h"

#include <memory>

namespace brn::bridge {

std::string OpenMessageAddress(std::string_view secondPart) { return "https://" + UrlDecode(secondPart); }

void RegisterBuiltinMessages(Dispatcher& dispatcher, BuiltinActions actions) {
  auto shared = std::make_shared<const BuiltinActions>(std::move(actions));

  dispatcher.onBare(std::string(kDisplayAboutMessage), [shared] {
    if (shared->displayAbout) shared->displayAbout();
  });
  dispatcher.onBare(std::string(kAppCloseMessage), [shared] {
    if (shared->closeApplication) shared->closeApplication();
  });
  dispatcher.onBare(std::string(kTriggerCloseQueryMessage), [shared] {
    if (shared->runScript) shared->runScript(std::string(kTriggerCloseQueryScript));
  });

  // Registered so the message is known; it asks for nothing.
  dispatcher.onPair(std::string(kSharedBufferUpdatedPair), [](const std::string&) {});
  dispatcher.onPair(std::string(kOpenWithDefaultBrowserPair), [shared](const std::string& part) {
    if (shared->openUrlInDefaultBrowser) shared->openUrlInDefaultBrowser(OpenMessageAddress(part));
  });
  dispatcher.onPair(std::string(kOpenUrlNewWindowPair), [shared](const std::string& part) {
    if (shared->openUrlInNewBrowserWindow) shared->openUrlInNewBrowserWindow(OpenMessageAddress(part));
  });
}

} // namespace brn::bridge
