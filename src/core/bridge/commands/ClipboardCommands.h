#pragma once
// "web.clipboard.writeText" and "web.clipboard.readText".
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "bridge/commands/PageLimits.h"
#include "platform/ClipboardService.h"

#include <cstdint>

namespace brn::bridge {

// Texts longer than `maxTextBytes` either way fail with their size and the limit.
void registerClipboardCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::ClipboardService& clipboard,
                               std::uint64_t maxTextBytes = kMaxPageTransferBytes);

} // namespace brn::bridge
