#pragma once
// "web.clipboard.writeText" and "web.clipboard.readText".
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/ClipboardService.h"

namespace brn::bridge {

void registerClipboardCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::ClipboardService& clipboard);

} // namespace brn::bridge
