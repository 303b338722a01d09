#include "common/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace brn::debuglog {
namespace {

// Lines may come from several threads (the store is filled in the
// background); each line reaches the sinks whole and one at a time.
std::recursive_mutex sinkMutex;

Sink& outputSink() {
  static Sink sink = [](std::string_view line) {
    static const bool enabled = std::getenv("BRENNIMAR_DEBUG") != nullptr;
    if (enabled) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  };
  return sink;
}

Sink& consoleSink() {
  static Sink sink;
  return sink;
}

} // namespace

void setOutputSink(Sink sink) {
  std::lock_guard lock(sinkMutex);
  outputSink() = std::move(sink);
}

void setConsoleSink(Sink sink) {
  std::lock_guard lock(sinkMutex);
  consoleSink() = std::move(sink);
}

void write(std::string_view line) {
  std::lock_guard lock(sinkMutex);
  if (auto& sink = outputSink()) sink(line);
}

void console(std::string_view line) {
  std::lock_guard lock(sinkMutex);
  write(line);
  if (debugMode())
    if (auto& sink = consoleSink()) sink(line);
}

} // namespace brn::debuglog
