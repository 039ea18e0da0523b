// Hands work from any thread to the application's main thread. A worker of a pool that nobody
// waits for (a folder walk, a process listing) may finish while the application is being
// destroyed; what it hands over from then on is dropped instead of posted to a dying object.
#pragma once

#include <functional>

namespace MainThread {
// Queues `work` on the application's thread; does nothing when there is no application, or once
// it has begun to go away.
void post(std::function<void()> work);
}  // namespace MainThread
