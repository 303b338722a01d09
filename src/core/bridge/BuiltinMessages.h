#pragma once
// The bare-string messages the host answers itself (About box, closing the
// application, the close query, opening addresses), as names, script texts
// and one registration function over the host's actions.
#include "bridge/Dispatcher.h"

#include <functional>
#include <string>
#include <string_view>

namespace brn::bridge {

inline constexpr std::string_view kDisplayAboutMessage = "UserMain.DisplayAbout";
inline constexpr std::string_view kAppCloseMessage = "web.app.close";
inline constexpr std::string_view kTriggerCloseQueryMessage = "web.events.triggerCloseQuery";

// The five directory getters exist only as bare strings.
inline constexpr std::string_view kGetUserDesktopDirMessage = "web.directory.getUserDesktopDir";
inline constexpr std::string_view kGetAppExeDirMessage = "web.directory.getAppExeDir";
inline constexpr std::string_view kGetAppDataDirMessage = "web.directory.getAppDataDir";
inline constexpr std::string_view kGetUserDocumentsDirMessage = "web.directory.getUserDocumentsDir";
inline constexpr std::string_view kGetTempDirMessage = "web.directory.getTempDir";

// First parts of the two-part messages "<first>|<url-encoded address>".
inline constexpr std::string_view kSharedBufferUpdatedPair = "UserMain.SharedBufferDataUpdated";
inline constexpr std::string_view kOpenWithDefaultBrowserPair = "UserMain.OpenWithDefaultBrowser";
inline constexpr std::string_view kOpenUrlNewWindowPair = "UserMain.OpenUrlNewWindow";

// Run in the main browser for "web.events.triggerCloseQuery": calls the
// page's close-query hook when it has set one, and does nothing otherwise.
inline constexpr std::string_view kTriggerCloseQueryScript =
    "if (typeof window.web !== \"undefined\" && typeof window.web.events !== \"undefined\" && "
    "typeof window.web.events.onCloseQuery === \"function\") { window.web.events.onCloseQuery(); }";

// What the host does for its own messages. Empty functions leave the
// message unanswered.
struct BuiltinActions {
  std::function<void()> displayAbout;
  // Allow the close (the exit flag) and close the main window.
  std::function<void()> closeApplication;
  // Runs a script in the main browser.
  std::function<void(const std::string& script)> runScript;
  std::function<void(const std::string& url)> openUrlInDefaultBrowser;
  std::function<void(const std::string& url)> openUrlInNewBrowserWindow;
};

// The address of a two-part open message: the URL-decoded second part with
// "https://" in front. Throws std::invalid_argument on bad percent escapes.
std::string OpenMessageAddress(std::string_view secondPart);

// Registers "UserMain.DisplayAbout", "web.app.close",
// "web.events.triggerCloseQuery" and the three two-part messages.
void RegisterBuiltinMessages(Dispatcher& dispatcher, BuiltinActions actions);

} // namespace brn::bridge
