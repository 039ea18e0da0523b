// A completion callback tied to the object it was asked for: it runs only while that object still
// exists (a callback given without one always runs). Services keep these for their callers' `done`
// and run them on the main thread; copies may travel through worker threads.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class ContextCallback {
public:
    ContextCallback() = default;
    ContextCallback(QObject* context, std::function<void()> done)
        : context_(context), hadContext_(context != nullptr), done_(std::move(done))
    {
    }
    void operator()() const
    {
        if (done_ && (!hadContext_ || context_)) done_();
    }

private:
    QPointer<QObject> context_;
    bool hadContext_ = false;
    std::function<void()> done_;
};
