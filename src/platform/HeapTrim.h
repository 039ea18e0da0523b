// Gives the allocator's free memory back to the system once something large has been let go (a
// scanned tree replaced by a new one, with the screens and pictures that showed it). glibc keeps
// freed blocks in each of its heaps for reuse, and the scan's and painters' threads spread them
// over several heaps, so without a trim the process keeps the high-water mark of every rescan.
// Elsewhere than on glibc it does nothing.
#pragma once

namespace HeapTrim {
// Seconds between the last soon() and its trim: what was let go is freed by then (screens go on
// the next turn of the event loop, pictures are painted again within a few frames).
inline constexpr double kDelay = 1.0;
// One trim of every heap, on a worker thread, kDelay after the last call (calls before it runs are
// folded into it). Main thread.
void soon();
// Trims every heap now, on the calling thread; true when memory went back to the system.
bool now();
}  // namespace HeapTrim
