// One Boolean that any thread may read or write at any time. The scanner's pause and cancel flags
// are the only state its walk shares with the main thread; each is one of these.
#pragma once

#include <atomic>

class AtomicFlag {
public:
    bool value() const { return value_.load(); }
    void setValue(bool value) { value_.store(value); }

private:
    std::atomic<bool> value_{false};
};
