#include "foundation/AppLifetime.h"

#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/SharedInstances.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
// How often the end looks again at the shared pool while it delivers events.
constexpr int kPoolPollMs = 10;

struct State {
    std::atomic<bool> quitting{false};
    std::atomic<bool> stop{false};
    Clock::time_point quitAt{};
    std::chrono::milliseconds grace = AppLifetime::kGrace;
    std::chrono::milliseconds limit = AppLifetime::kLimit;
    std::mutex mutex;
    std::list<QString> held;  // what each held Work is, for the log
};

// Never destroyed (AppLifetime.h): a worker may release Work at any time.
State& state()
{
    static State* const s = new State;
    return *s;
}

void followApplication()
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { AppLifetime::beginQuit(); });
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(followApplication)

struct AppLifetime::Work::Token {
    std::list<QString>::iterator entry;
    ~Token()
    {
        bool last = false;
        {
            const std::lock_guard lock(state().mutex);
            state().held.erase(entry);
            last = state().held.empty();
        }
        // Wakes finish(), which waits for events.
        if (last && state().quitting) MainThread::post([] {});
    }
};

AppLifetime& AppLifetime::notifier()
{
    static AppLifetime* const n = new AppLifetime;
    return *n;
}

void AppLifetime::beginQuit()
{
    if (state().quitting.exchange(true)) return;
    state().quitAt = Clock::now();
    emit notifier().quitBegan();
}

bool AppLifetime::isQuitting() { return state().quitting; }

bool AppLifetime::stopRequested() { return state().stop; }

void AppLifetime::requestStop()
{
    if (state().stop.exchange(true)) return;
    if (MainThread::isMainThread()) emit notifier().stopping();
    else MainThread::post([] { emit notifier().stopping(); });
}

AppLifetime::Work AppLifetime::hold(const QString& what)
{
    Work work;
    work.token_ = std::make_shared<Work::Token>();
    const std::lock_guard lock(state().mutex);
    work.token_->entry = state().held.insert(state().held.end(), what);
    return work;
}

int AppLifetime::heldCount()
{
    const std::lock_guard lock(state().mutex);
    return static_cast<int>(state().held.size());
}

void AppLifetime::finish()
{
    beginQuit();
    State& s = state();
    // Timers only wake the loop below at the two moments. A timer may wake it a little early (the
    // part of a millisecond is dropped, a coarse timer fires up to 5 % early): each is set again for
    // what is left, rounded up, until its moment has passed.
    QTimer graceTimer, limitTimer;
    const auto left = [&](std::chrono::milliseconds after) {
        return static_cast<int>(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(s.quitAt + after - Clock::now()).count()));
    };
    for (QTimer* timer : {&graceTimer, &limitTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [] {});
    }
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (heldCount() == 0) break;
        const Clock::time_point now = Clock::now();
        if (now >= s.quitAt + s.grace) requestStop();
        if (now >= s.quitAt + s.limit) {
            const std::lock_guard lock(s.mutex);
            Log::error(Log::deletion(), QStringLiteral("Quit while still running: %1").arg(QStringList(s.held.begin(), s.held.end()).join(u", ")));
            break;
        }
        if (!stopRequested() && !graceTimer.isActive()) graceTimer.start(left(s.grace));
        if (!limitTimer.isActive()) limitTimer.start(left(s.limit));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    requestStop();
    // Jobs on the shared pool (a check, a walk, the start's settling) may use shared instances:
    // those go only once the jobs are done, or at the limit.
    while (!QThreadPool::globalInstance()->waitForDone(kPoolPollMs) && Clock::now() < s.quitAt + s.limit)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    SharedInstances::resetAll();
}

void AppLifetime::end(int status)
{
    finish();
    std::fflush(nullptr);
    ::_exit(status);
}

void AppLifetime::resetForTests(std::chrono::milliseconds grace, std::chrono::milliseconds limit)
{
    State& s = state();
    s.quitting = false;
    s.stop = false;
    s.grace = grace;
    s.limit = limit;
}
