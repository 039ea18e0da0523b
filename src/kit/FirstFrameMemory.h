// A window's first frame writes memory that was never touched: its backing store (12 MB for a
// 980 × 760 window at 2x) and the caches its cards fill. On some machines (virtual ones, whose
// host backs each page on its first write) touching fresh memory costs more than painting into
// it. `prepare` has a worker thread touch that much heap while the window is being built, and
// `release` hands it back to the allocator just before the first frame, which then finds its
// memory already there. Once per process (the windows after it find a warm heap); with glibc
// only, elsewhere both do nothing. Main thread.
// Still needed with the shadows cached: without it the dashboard's cold first frame at 2x took
// 150-220 ms of main-thread CPU time on a virtual machine, against 60-85 ms with it (dashboard-open).
#pragma once

#include <QSize>

namespace FirstFrameMemory {
// Starts touching enough heap for a window of `size` at `ratio`, plus the first frame's caches.
// Too large a window (over what the allocator keeps in its heap) is left alone.
void prepare(QSize size, double ratio);
// Waits for the touching (it has usually ended) and frees the memory for the first frame to take.
// Call it before the window is shown; nothing happens without a prepare.
void release();
}  // namespace FirstFrameMemory
