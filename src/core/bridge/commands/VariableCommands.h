#pragma once
// The page's variables (window.web.variables): named texts that outlive
// page navigations, saved to and loaded from a variables file on request.
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/VariablesStore.h"

#include <memory>

namespace brn::bridge {

// The handlers share `store`, which lives as long as the dispatcher holds them.
void registerVariableCommands(Dispatcher& dispatcher, const CommandEnv& env,
                              std::shared_ptr<platform::VariablesStore> store);

} // namespace brn::bridge
