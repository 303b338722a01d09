#include "browser/DownloadGate.h"

namespace brn::browser {

void DownloadGate::userInput(std::int64_t nowMs) {
  ++clicks_;
  lastClickMs_ = nowMs;
}

bool DownloadGate::blocked(const std::string& origin) const {
  const auto it = origins_.find(origin);
  return it != origins_.end() && (it->second.multiple == Multiple::Blocked || it->second.stopped);
}

DownloadStep DownloadGate::askWhere(OriginState& state) {
  if (state.dialogsInARow >= kMaxDialogsInARow) {
    state.stopped = true;
    return DownloadStep::Refuse;
  }
  ++state.dialogsInARow;
  return DownloadStep::AskWhere;
}

DownloadStep DownloadGate::consider(const std::string& origin, bool dialogOpen, std::int64_t nowMs) {
  OriginState& state = origins_[origin];
  if (state.multiple == Multiple::Blocked || state.stopped) return DownloadStep::Refuse;
  const bool first = state.downloads++ == 0;
  const bool clicked = clicks_ != 0 && clicks_ != state.clickUsed && nowMs - lastClickMs_ <= kClickLifetimeMs;
  // A download refused while a dialog is open still spends the click and
  // counts as one more download: the next one is asked about.
  if (clicked) state.clickUsed = clicks_;
  if (dialogOpen) return DownloadStep::Refuse;
  if (clicked) {
    state.dialogsInARow = 0;
    return askWhere(state);
  }
  if (first || state.multiple == Multiple::Allowed) return askWhere(state);
  return DownloadStep::AskMultiple;
}

DownloadStep DownloadGate::multipleAnswered(const std::string& origin, bool allow) {
  OriginState& state = origins_[origin];
  if (!allow) {
    state.multiple = Multiple::Blocked;
    return DownloadStep::Refuse;
  }
  state.multiple = Multiple::Allowed;
  return askWhere(state);
}

} // namespace brn::browser
