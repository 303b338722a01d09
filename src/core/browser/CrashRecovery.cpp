#include "browser/CrashRecovery.h"

namespace brn::browser {

CrashRecovery::Decision CrashRecovery::pageProcessEnded(Clock::time_point now) {
  if (lastReload_ && now - *lastReload_ < kSoon) {
    lastReload_.reset();
    return Decision::Ask;
  }
  lastReload_ = now;
  return Decision::Reload;
}

} // namespace brn::browser
