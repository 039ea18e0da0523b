// The app's own exit(), which ends the process as a kill does (AppLifetime.h). Qt's xcb plugin
// calls exit(1) on the main thread when the X server goes away; libc's exit() would then run
// static destruction and the atexit handlers (Qt's, OpenSSL's) under workers that still use what
// they destroy. Only the app's executable has this one (its tests keep libc's); the link exports it,
// so the shared libraries reach it. main()'s own return goes through libc's exit() inside libc.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" void exit(int status) noexcept
{
    // Flushed once, and never waiting for a stream another thread holds (a write blocked on a full
    // pipe): a second call, from any thread, ends the process straight away.
    static std::atomic_flag flushed = ATOMIC_FLAG_INIT;
    if (!flushed.test_and_set()) {
        for (FILE* stream : {stdout, stderr}) {
            if (::ftrylockfile(stream) != 0) continue;
            ::fflush_unlocked(stream);
            ::funlockfile(stream);
        }
    }
    ::_exit(status);
}
