#include "platform/HeapTrim.h"

#include "foundation/Clock.h"

#include <QCoreApplication>
#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapTrim {

void soon()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    static ScheduledToken pending;
    pending.cancel();
    pending = Clock::shared().schedule(kDelay, app, [] {
        // Trimming walks every free block of every heap: not on the main thread.
        QThreadPool::globalInstance()->start([] { now(); });
    });
}

bool now()
{
#if defined(__GLIBC__)
    return ::malloc_trim(0) != 0;
#else
    return false;
#endif
}

}  // namespace HeapTrim
