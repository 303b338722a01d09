#include "startup/FreedMemory.h"

#include <malloc.h>

namespace brn::host {

void TuneAllocator() {
#if defined(__GLIBC__)
  constexpr int kThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kThreshold);
  mallopt(M_TRIM_THRESHOLD, kThreshold);
#endif
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

} // namespace brn::host
