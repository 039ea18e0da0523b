// The memory touched for a window's first frame is the memory that frame then writes: counted in
// page faults, not time.
#include "kit/FirstFrameMemory.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
}  // namespace

TEST(FirstFrameMemory, TheFirstFrameWritesTouchedMemory)
{
#if defined(__GLIBC__)
    const QSize window(980, 760);
    FirstFrameMemory::prepare(window, 2.0);
    FirstFrameMemory::release();
    const long before = minorFaults();
    QImage backingStore(window * 2, QImage::Format_ARGB32_Premultiplied);  // 2,900 pages
    backingStore.fill(Qt::black);
    EXPECT_LT(minorFaults() - before, 300);
    FirstFrameMemory::release();  // nothing left to hand over
#else
    GTEST_SKIP() << "only glibc's allocator keeps freed memory for the next block";
#endif
}
