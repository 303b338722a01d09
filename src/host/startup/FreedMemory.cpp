#include "startup/FreedMemory.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

namespace brn::host {

namespace {
// Freed memory the allocator may keep before it is given back.
constexpr size_t kKeptFreeBytes = size_t(4) << 20;
constexpr qint64 kCheckIntervalMs = 500;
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
  auto* lastCheck = new QElapsedTimer;
  lastCheck->start();
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [lastCheck] {
    if (lastCheck->elapsed() < kCheckIntervalMs) return;
    lastCheck->restart();
    // The free memory the allocator holds (every arena); cheap to ask.
    if (mallinfo2().fordblks > kKeptFreeBytes) malloc_trim(0);
  });
  QObject::connect(qApp, &QObject::destroyed, [lastCheck] { delete lastCheck; });
#endif
}

} // namespace brn::host
