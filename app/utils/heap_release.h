#pragma once

namespace app {

// Hands the memory the heap keeps free back to the system. glibc keeps freed
// blocks for later allocations, and the arenas of worker threads are rarely
// trimmed: the cells of a big export stayed resident long after it ended.
// Call it once an export's data is freed; over a large heap it takes some
// milliseconds, so keep it off the UI thread (releaseFreedHeapAside).
void releaseFreedHeap();

// releaseFreedHeap on a thread of the global pool; returns at once.
void releaseFreedHeapAside();

}  // namespace app
