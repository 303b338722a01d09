#pragma once
// Qt WebEngine writes a new profile's preferences (user_prefs.json) into
// the application's data location as soon as the profile object exists,
// before its storage path can be set. Every packaged application would
// share that file. While a profile is created, this points the data
// location into the application's own browser data folder, so the file
// lives (and is removed) with the rest of its browser data.
#include <QString>

namespace brn::host {

class TScopedDataLocation {
public:
  // `folder` must lie below `dataHome` (the XDG data folder).
  TScopedDataLocation(const QString& dataHome, const QString& folder);
  ~TScopedDataLocation();
  TScopedDataLocation(const TScopedDataLocation&) = delete;
  TScopedDataLocation& operator=(const TScopedDataLocation&) = delete;

private:
  QString organization_;
  QString application_;
  bool changed_ = false;
};

} // namespace brn::host
