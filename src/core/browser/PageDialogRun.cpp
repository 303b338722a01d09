#include "browser/PageDialogRun.h"

namespace brn::browser {

namespace {
bool follows(bool anyClosed, const std::string& lastOrigin, std::string_view origin,
             PageDialogRun::Clock::time_point lastClosed, PageDialogRun::Clock::time_point now) {
  return anyClosed && lastOrigin == origin && now >= lastClosed && now - lastClosed <= kDialogRowGap;
}
} // namespace

PageDialogRun::Showing PageDialogRun::asked(std::string_view origin, Clock::time_point now) const {
  if (stopped(origin)) return {false, false};
  return {true, follows(FAnyClosed, FLastOrigin, origin, FLastClosed, now)};
}

void PageDialogRun::closed(std::string_view origin, Clock::time_point now, bool stop) {
  FLastOrigin = std::string(origin);
  FLastClosed = now;
  FAnyClosed = true;
  if (stop) FStopped.emplace(origin);
}

bool PageDialogRun::stopped(std::string_view origin) const { return FStopped.find(origin) != FStopped.end(); }

} // namespace brn::browser
