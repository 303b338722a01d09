#pragma once
// A burst of work (the start, thousands of page messages at once) leaves
// freed memory in the allocator, which keeps it for later use: as much as
// the engine itself needs in the browser process. Giving it back when the
// program falls idle keeps the footprint near the engine's own, without
// slowing the work itself down.

namespace brn::host {

// From now on, once a second while the program is not in a burst of work,
// freed memory beyond a few megabytes goes back to the system.
// Call once the application object exists.
void ReleaseFreedMemoryWhenIdle();

// Returns the allocator's free pages to the system. Safe on any thread.
void ReleaseFreedMemory();

} // namespace brn::host
