#pragma once
// The allocator's defaults let the heap keep what a burst of work (the start,
// thousands of page messages at once) freed, as much as the engine itself
// needs in the browser process; ours gives it back, so the program's
// footprint stays near the engine's own.

namespace brn::host {

// Fixed thresholds instead of the allocator's growing ones: blocks of 128 KiB
// and more are mapped on their own and returned when freed, and free memory
// at the heap's top beyond 128 KiB goes back to the system. Call first thing.
void TuneAllocator();

// Returns the allocator's free pages to the system. Safe on any thread.
void ReleaseFreedMemory();

} // namespace brn::host
