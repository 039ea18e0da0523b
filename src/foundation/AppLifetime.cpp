#include "foundation/AppLifetime.h"

#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/SharedInstances.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// Qt drops a quit asked before the event loop runs: it is asked again this often until it takes.
constexpr int kQuitAgainMs = 10;
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void followApplication()
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { AppLifetime::beginQuit(); });
}

// The write end of the pipe that hands a signal to the main thread; set before any handler.
int g_signalPipe = -1;

void onEndSignal(int number)
{
    // Async-signal-safe: one write to a pipe that never blocks, errno kept for the code interrupted.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe, &byte, 1);
    errno = saved;
}

QString signalName(int number)
{
    switch (number) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    }
    return QString::number(number);
}

// What the File menu's Quit does.
void quitAsTheAppDoes()
{
    if (AppLifetime::isQuitting()) return;
    QCoreApplication::quit();
    if (!AppLifetime::isQuitting()) QTimer::singleShot(kQuitAgainMs, QCoreApplication::instance(), &quitAsTheAppDoes);
}

void readSignals(int fd)
{
    unsigned char bytes[16];
    int first = 0;
    for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0 && first == 0) first = bytes[0];
    // A later one, during the end, changes nothing.
    if (first == 0 || AppLifetime::isQuitting()) return;
    Log::info(Log::launch(), QStringLiteral("Quitting on %1").arg(signalName(first)));
    quitAsTheAppDoes();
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

void AppLifetime::quitOnSignals()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int err = errno;
        Log::error(Log::launch(), QStringLiteral("SIGTERM, SIGINT and SIGHUP will end the app at once: no pipe (%1)")
                                      .arg(QString::fromLocal8Bit(std::strerror(err))));
        return;
    }
    g_signalPipe = fds[1];
    // Never destroyed, as the application object: a signal may come until the process has gone.
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = fds[0]] { readSignals(fd); });

    // Not signalfd: the blocked mask it needs would pass to every child the app starts.
    struct sigaction action {};
    action.sa_handler = &onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kEndSignals) {
        struct sigaction current {};
        // Ignored by whoever started the app (nohup, a script's background start): it stays so.
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
}

void AppLifetime::resetForTests(std::chrono::milliseconds grace, std::chrono::milliseconds limit)
{
    State& s = state();
    s.quitting = false;
    s.stop = false;
    s.grace = grace;
    s.limit = limit;
}
