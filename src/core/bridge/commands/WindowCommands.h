#pragma once
// The page's control of the main window: the ten "web.window." commands
// (title, bounds, state, border, corner preference) and the application
// commands that act on the window or the process ("web.app.showAbout",
// "web.app.windowMaximize", "web.app.windowMinimize", "web.app.windowRestore",
// "web.app.enterFullScreen", "web.app.exitFullScreen", "web.app.isFullScreen",
// "web.app.getCmdArgs").
//
// Replies carry values only, never error texts: "(true);" / "(false);", the
// read value, or the command's fixed failure value. The window commands read
// their members with the typed read (absent or null → default; a member of
// the wrong JSON type → failure reply); the application commands need a
// `callbackId` member and send nothing without one.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/WindowControl.h"
#include "platform/WindowWords.h"

namespace brn::bridge {

// `record` is the window's full-screen record; it must outlive the dispatcher's
// handlers, as must `window`.
void registerWindowCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::WindowControl& window,
                            platform::TWindowStateRecord& record);

} // namespace brn::bridge
