#pragma once
// The core library speaks UTF-8 std::string; the toolkit QString.
#include <QString>

#include <string>

namespace brn::host {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace brn::host
