// Holds the process-wide service instances ("shared") created on first use. The end of the process
// destroys them newest first (AppLifetime::finish), so none outlives what it was built on; tests
// drop them all between cases so that every case starts from fresh services over its own home.
#pragma once

#include <functional>
#include <memory>

class SharedInstances {
public:
    // Called once by each holder when its instance is created; any thread.
    static void registerReset(std::function<void()> reset);
    // Destroys every instance created so far, newest first.
    static void resetAll();
};

// The usual body of `static T& shared()`: SharedHolder<T>::get([] { return new T; }).
template <class T>
class SharedHolder {
public:
    template <class Make>
    static T& get(Make make)
    {
        if (!instance_) {
            instance_.reset(make());
            SharedInstances::registerReset([] { instance_.reset(); });
        }
        return *instance_;
    }
    static bool exists() { return instance_ != nullptr; }

private:
    static inline std::unique_ptr<T> instance_;
};
