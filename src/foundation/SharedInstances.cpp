/*
 * Keeps a process-wide list of reset callbacks under a mutex. resetAll takes the whole list,
 * leaving it empty, and runs the callbacks newest first.
 */
#include "foundation/SharedInstances.h"

#include <mutex>
#include <vector>

namespace {
struct Resets {
    std::mutex mutex;
    std::vector<std::function<void()>> list;
};

Resets& resets()
{
    // Created on first use, so registerReset works even during static initialisation.
    static Resets r;
    return r;
}
}  // namespace

void SharedInstances::registerReset(std::function<void()> reset)
{
    const std::lock_guard lock(resets().mutex);
    resets().list.push_back(std::move(reset));
}

void SharedInstances::resetAll()
{
    std::vector<std::function<void()>> list;
    {
        const std::lock_guard lock(resets().mutex);
        list.swap(resets().list);
    }
    // Outside the lock: a reset may make or register another instance.
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}
