#pragma once
// The diagnostic channel. Every line goes to the debug output (silent unless
// enabled); lines marked for the console also go to the debug list window
// when the host is built with its debug mode. The host installs the sinks;
// tests install their own to read the lines back.
#include <functional>
#include <string>
#include <string_view>

namespace brn::debuglog {

using Sink = std::function<void(std::string_view line)>;

// Where every line goes. Default: standard error, but only when the
// environment variable BRENNIMAR_DEBUG is set.
void setOutputSink(Sink sink);
// Where console lines go in addition (the debug list). Default: nowhere.
void setConsoleSink(Sink sink);

// True when the build has the debug list switched on.
constexpr bool debugMode() {
#ifdef BRENNIMAR_DEBUG_MODE
  return true;
#else
  return false;
#endif
}

void write(std::string_view line);
// Writes to the output and, in debug mode, to the console list.
void console(std::string_view line);

} // namespace brn::debuglog
