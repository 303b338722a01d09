#pragma once
// The Qt WebEngine this process runs on, as the library loaded reports it
// (a program built on one release may run on a newer one).
#include "platform/EngineAbilities.h"

namespace brn::host {

platform::EngineVersion RunningEngine();

} // namespace brn::host
