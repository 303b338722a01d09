#pragma once
// The page's control of the browser that shows it: the fifteen "web.browser."
// commands (navigation, history, reload and stop, address and title, user
// agent, zoom). Replies carry values only, never error texts. A message
// without `callbackId`, or without the "url", "userAgent" or "zoomFactor"
// member its command needs, gets no reply at all.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/BrowserControl.h"

namespace brn::bridge {

// `browser` must outlive the dispatcher's handlers.
void registerBrowserCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::BrowserControl& browser);

} // namespace brn::bridge
