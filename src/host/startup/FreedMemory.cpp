#include "startup/FreedMemory.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <utility>

#include <malloc.h>

namespace brn::host {

namespace {
// Freed memory the allocator may keep before it is given back.
constexpr size_t kKeptFreeBytes = size_t(4) << 20;
constexpr int kCheckIntervalMs = 1000;
// More wake-ups of the event loop than this in a check interval is a burst
// of work (a page exchanging thousands of messages): giving pages back then
// only makes the allocator fault them in again. An idle window or a page
// animating at display rate stays well below it.
constexpr unsigned kBusyWakeUps = 400;
} // namespace

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void ReleaseFreedMemoryWhenIdle() {
#if defined(__GLIBC__)
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  auto* wakeUps = new unsigned(0);
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, qApp, [wakeUps] { ++*wakeUps; });
  auto* check = new QTimer(qApp);
  check->setTimerType(Qt::VeryCoarseTimer);
  QObject::connect(check, &QTimer::timeout, qApp, [wakeUps] {
    const bool busy = std::exchange(*wakeUps, 0u) > kBusyWakeUps;
    // The free memory the allocator holds (every arena); cheap to ask.
    if (!busy && mallinfo2().fordblks > kKeptFreeBytes) malloc_trim(0);
  });
  check->start(kCheckIntervalMs);
  QObject::connect(qApp, &QObject::destroyed, [wakeUps] { delete wakeUps; });
#endif
}

} // namespace brn::host
