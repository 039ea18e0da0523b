#include "foundation/MainThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <exception>
#include <mutex>

namespace {
// The application a worker may post to, under the lock its teardown takes to close the door.
struct Gate {
    std::mutex mutex;
    QCoreApplication* app = nullptr;
};

// Never destroyed (AppLifetime.h): a worker may post at any time.
Gate& gate()
{
    static Gate* const g = new Gate;
    return *g;
}

// Runs on the main thread as each application is made; its `destroyed` comes while the object can
// still take events, before anything of it is freed.
void watchApplication()
{
    QCoreApplication* app = QCoreApplication::instance();
    {
        const std::lock_guard lock(gate().mutex);
        gate().app = app;
    }
    QObject::connect(app, &QObject::destroyed, [] {
        const std::lock_guard lock(gate().mutex);
        gate().app = nullptr;
    });
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchApplication)

namespace MainThread {

void post(std::function<void()> work)
{
    Gate& g = gate();
    const std::lock_guard lock(g.mutex);
    if (g.app) QMetaObject::invokeMethod(g.app, std::move(work), Qt::QueuedConnection);
}

void jobThrew() noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        qCritical("A job off the main thread threw; its result is dropped: %s", e.what());
    } catch (...) {
        qCritical("A job off the main thread threw; its result is dropped");
    }
}

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace MainThread
