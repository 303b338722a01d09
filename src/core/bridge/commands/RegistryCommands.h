#pragma once
// The page's registry commands (window.web.registry): text values under the
// current user's hive, and tests and deletions of keys and values. Every
// reply has two arguments: whether the request was valid and handled, and
// the result.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/RegistryStore.h"

namespace brn::bridge {

// `hive` must outlive the dispatcher's handlers.
void registerRegistryCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::RegistryStore& hive);

} // namespace brn::bridge
