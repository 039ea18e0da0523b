#include "kit/FirstFrameMemory.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace FirstFrameMemory {

namespace {
struct Prepared {
    bool done = false;  // once per process: later windows find a warm heap
    char* memory = nullptr;
    std::vector<std::thread> touchers;
    // A window built but never shown (tests) leaves the touching to be waited for at exit.
    ~Prepared()
    {
        for (std::thread& t : touchers)
            if (t.joinable()) t.join();
    }
};
Prepared& prepared()
{
    static Prepared p;
    return p;
}
// The cards' pictures, glyphs and shadows of a first frame, beside the backing store.
constexpr size_t kCaches = 4u << 20;
// glibc serves no allocation above this from its heap (it maps it on its own, and unmaps it when
// freed): a larger window gains nothing.
constexpr size_t kLargestHeapBlock = 32u << 20;
}  // namespace

void prepare(QSize size, double ratio)
{
#if defined(__GLIBC__)
    Prepared& p = prepared();
    if (p.done || size.isEmpty()) return;
    p.done = true;
    const size_t bytes = size_t(size.width() * ratio + 1) * size_t(size.height() * ratio + 1) * 4 + kCaches;
    const size_t threshold = bytes + (1u << 20);
    if (threshold > kLargestHeapBlock) return;
    // Blocks this large come from the heap, and a freed one stays there for the next: what glibc
    // itself settles on once a block this large has been freed.
    if (!mallopt(M_MMAP_THRESHOLD, int(threshold)) || !mallopt(M_TRIM_THRESHOLD, int(2 * threshold))) return;
    p.memory = static_cast<char*>(std::malloc(bytes));
    if (!p.memory) return;
    const size_t page = size_t(std::max(4096L, ::sysconf(_SC_PAGESIZE)));
    // A few threads: first touches of different pages proceed side by side.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    const size_t share = (bytes / page / threads + 1) * page;
    for (size_t from = 0; from < bytes; from += share) {
        p.touchers.emplace_back([memory = p.memory, page, from, to = std::min(bytes, from + share)] {
            for (size_t i = from; i < to; i += page) reinterpret_cast<volatile char*>(memory)[i] = 0;
        });
    }
#else
    (void)size;
    (void)ratio;
#endif
}

void release()
{
    Prepared& p = prepared();
    if (!p.memory) return;
    for (std::thread& t : p.touchers) t.join();
    p.touchers.clear();
    std::free(p.memory);
    p.memory = nullptr;
}

}  // namespace FirstFrameMemory
