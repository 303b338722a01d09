#include "startup/RunningEngine.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace brn::host {

platform::EngineVersion RunningEngine() {
  // Constant texts of the library; asking starts no part of the engine.
  return {qWebEngineVersion(), qWebEngineChromiumVersion()};
}

} // namespace brn::host
