// The end of the process, in its order. When the user's quit begins (the event loop is asked to
// end), the run stops being the running app. The batches under way, and the store actions that
// were waiting to start, may then finish within kGrace while their results still reach the main
// thread; after that they are asked to stop between two files, and what they leave is recorded for
// the next start. Then the shared instances are destroyed newest first, and the process ends at
// once: main() ends with end() once the event loop has returned. Process-wide; any thread may hold
// Work and read the flags.
//
// Nothing a worker can reach after the quit's limit is destroyed under it. Past kLimit nobody waits
// for a worker, so it may still run while the shared instances go: what it uses of them it holds,
// taken on the main thread when it was queued (an administrator job its runner). Then the process
// ends without static destruction, so no static it reads goes: tables, texts, logging categories,
// Qt's own. Whatever must be written at the end is written before that: when the quit begins (the
// running app lets its lock and sockets go) or by a shared instance's destructor (the health
// reports); no static's destructor writes anything that counts. Code that relies on this points here.
//
// Every end of the process is the app's own. The app's Quit (Ctrl+Q, the tray menu's Quit, the
// last window closed with no tray) and SIGTERM, SIGINT and SIGHUP (a shutdown or logout, Ctrl+C in
// the terminal, a closed terminal) take the order above, once quitOnSignals() runs; a signal
// ignored when the process started (nohup) stays ignored, and one during the end changes nothing.
// The children the app runs (pkexec, the administrator helper, tools) get such a signal from the
// terminal or systemd themselves: the grace covers the app's own work. A lost display (Qt's xcb
// plugin calls exit(1) on the main thread) ends the process at once with status 1, as a kill does,
// since the event loop cannot run again: the executable's own exit() (shell/ProcessExit.cpp)
// flushes the standard streams and skips static destruction. SIGKILL, and Qt's Wayland plugin on a
// lost compositor (_exit(1)), are kills too; the records finish what was in hand at the next start.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class AppLifetime : public QObject {
    Q_OBJECT
public:
    // From the quit to the request to stop: what runs or waits may finish.
    static constexpr std::chrono::milliseconds kGrace{3000};
    // From the quit to the shared instances' end, at most: the process is gone within 5 s.
    static constexpr std::chrono::milliseconds kLimit{4500};

    // The object that signals; never destroyed.
    static AppLifetime& notifier();

    // Marks the start of the quit; later calls do nothing. Called on the main thread, at the
    // application's aboutToQuit and by finish().
    static void beginQuit();
    static bool isQuitting();
    // True once batches are to stop between two files (kGrace after the quit, or at once).
    static bool stopRequested();
    static void requestStop();

    // A batch, or an action waiting for its store, that the end of the process waits for (up to
    // kLimit). Held while any copy lives; `what` names it in the log when the limit cuts it off.
    class Work {
    public:
        Work() = default;
        explicit operator bool() const { return token_ != nullptr; }
        void release() { token_.reset(); }

    private:
        friend class AppLifetime;
        struct Token;
        std::shared_ptr<Token> token_;
    };
    static Work hold(const QString& what);
    static int heldCount();

    // After the event loop: events are still delivered (results reach the main thread) until no
    // Work is held, asking for a stop once kGrace has passed and giving up at kLimit; then, once
    // the jobs of Qt's shared thread pool are done (or at kLimit), every shared instance is
    // destroyed, newest first. Main thread only.
    static void finish();
    // The process's end after its event loop: finish(), then the process ends with `status` without
    // destroying a static or the application object (the C streams are flushed, then _exit). Main
    // thread only.
    [[noreturn]] static void end(int status);

    // From now on SIGTERM, SIGINT and SIGHUP (unless ignored at the start) begin the quit as the
    // app's Quit does, on the main thread; one that comes before the event loop runs ends it as soon
    // as it runs. Called once, after the start's early returns. Main thread.
    static void quitOnSignals();

    // Tests: a process that never quit; other limits for a quit staged in a test.
    static void resetForTests(std::chrono::milliseconds grace = kGrace, std::chrono::milliseconds limit = kLimit);

signals:
    // On the main thread, once: the quit began.
    void quitBegan();
    // On the main thread, once: batches are to stop between two files.
    void stopping();

private:
    AppLifetime() = default;
};
