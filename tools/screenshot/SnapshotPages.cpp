// Pages of the Snapshots screen in each of its states, over a stand-in snapshot tool: no page
// lists or deletes a real snapshot.
#include "ScreenshotPages.h"

#include "foundation/Clock.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/SlideFade.h"
#include "snapshots/SnapshotDeleteConfirm.h"
#include "snapshots/SnapshotRow.h"
#include "snapshots/SnapshotView.h"

#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QEventLoop>
#include <condition_variable>
#include <mutex>

namespace {
const QSize kContentSize(980, 722);

// The tool's listing: snapshots taken over the last days, stamped in local time.
std::string listing()
{
    // The times are counted back from Clock::shared().now() in local time. For example,
    // 3*24*60+125 = 4445 minutes is 3 days, 2 h and 5 min ago. Each entry is stamped
    // yyyy-MM-dd-HHmmss.
    const QDateTime now = Clock::shared().now().toQDateTime().toLocalTime();
    std::string text = "Snapshots for disk /:\n";
    for (const qint64 minutesAgo : {20 * 24 * 60 + 35, 3 * 24 * 60 + 125, 30 * 60 + 10, 5 * 60 + 2, 40})
        text += "com.apple.TimeMachine." + now.addSecs(-60 * minutesAgo).toString("yyyy-MM-dd-HHmmss").toStdString() +
                ".local\n";
    return text;
}

// A listing that never ends while the page exists.
struct Hold {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // The predicate guards against spurious wake-ups. Once open is true, wait() returns at once.
    void wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
    // open is never reset, so after the first release every later wait() returns immediately.
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

enum class Tool { lists, refuses, holds };

Hold& hold()
{
    static Hold* h = new Hold;  // left to the end of the process: a held listing may still wait on it
    return *h;
}

SnapshotService& serviceFor(Tool tool)
{
    SnapshotService::Tools tools;
    // The first argument picks the answer. A deletion always succeeds. Anything else is treated as
    // a listing, which either waits on the hold, refuses with exit code 1, or returns the listing.
    // at(0) throws on empty arguments.
    tools.run = [tool](const std::string&, const std::vector<std::string>& arguments) -> ShellRunner::Exit {
        if (arguments.at(0) == "deletelocalsnapshots") return {0, "Deleted local snapshot\n", {}};
        if (tool == Tool::holds) hold().wait();
        if (tool == Tool::refuses) return {1, "ERROR: can't perform the search: Operation not permitted\n", {}};
        return {0, listing(), {}};
    };
    tools.adminDeletion = [](const std::string&) { return std::nullopt; };
    // Each call deletes the service from the previous call and keeps the new one. The returned
    // reference stays valid until the next serviceFor() call.
    static SnapshotService* service = nullptr;
    delete service;
    service = new SnapshotService(tools);
    return *service;
}

// There is no timeout: WaitForMoreEvents blocks until an event arrives, and the loop runs until
// done() is true.
void settle(const std::function<bool()>& done)
{
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 20);
}

// The screen shown and its first listing applied, then `then` run on it.
class Page : public SnapshotView {
public:
    Page(Tool tool, std::function<void(Page&)> then = {}) : SnapshotView(serviceFor(tool)), then_(std::move(then)), tool_(tool) {}
    // Releasing on destruction lets a held listing thread return. Because the hold never closes
    // again, only the first holds page actually holds.
    ~Page() override { hold().release(); }

protected:
    void showEvent(QShowEvent* e) override
    {
        SnapshotView::showEvent(e);
        // A holds page returns at once, so its listing is still running when the picture is taken.
        // Other pages wait for loading to end before running their step.
        if (tool_ == Tool::holds) return;
        settle([this] { return !isLoading(); });
        if (then_) then_(*this);
    }

private:
    std::function<void(Page&)> then_;
    Tool tool_;
};
}  // namespace

SCREENSHOT_PAGE("snapshots-list", "Snapshots: five local snapshots, the third row under the pointer", kContentSize, [] {
    return new Page(Tool::lists, [](Page& page) {
        SnapshotRow* row = page.rows().at(2);
        // Sending the enter event straight to the row gives it the hover look without a real
        // pointer.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(row, &enter);
    });
});

SCREENSHOT_PAGE("snapshots-loading", "Snapshots: the listing running", kContentSize, [] { return new Page(Tool::holds); });

SCREENSHOT_PAGE("snapshots-empty", "Snapshots: no local snapshot", kContentSize, [] {
    return new Page(Tool::lists, [](Page& page) {
        // A copy is taken because deleting changes the list. Each deletion finishes before the
        // next starts.
        const std::vector<SnapshotInfo> listed = page.snapshots();
        for (const SnapshotInfo& s : listed) {
            bool done = false;
            page.deleteSnapshot(s, [&] { done = true; });
            settle([&] { return done; });
        }
    });
});

SCREENSHOT_PAGE("snapshots-error", "Snapshots: the listing refused", kContentSize, [] { return new Page(Tool::refuses); });

SCREENSHOT_PAGE("snapshots-delete", "Snapshots: the question before one snapshot is deleted", kContentSize, [] {
    return new Page(Tool::lists, [](Page& page) { page.askToDelete(page.snapshots().at(1)); });
});

SCREENSHOT_PAGE("snapshots-purge", "Snapshots: the question before all are deleted", kContentSize, [] {
    return new Page(Tool::lists, [](Page& page) { page.askToPurgeAll(); });
});

SCREENSHOT_PAGE("snapshots-status", "Snapshots: one deleted, the status line under the list", kContentSize, [] {
    return new Page(Tool::lists, [](Page& page) {
        bool done = false;
        page.deleteSnapshot(page.snapshots().at(0), [&] { done = true; });
        settle([&] { return done; });
    });
});

SCREENSHOT_PAGE("snapshots-status-rising", "Snapshots: 0.22 s after one is deleted, the status line rising from the "
                "bottom edge as it fades in", kContentSize, [] {
    return new Page(Tool::lists, [](Page& page) {
        static HeldAnimationClock* held = new HeldAnimationClock;  // the moment stays while the page is painted
        Q_UNUSED(held);
        AnimatedValue::setAnimationsEnabled(true);
        bool done = false;
        page.deleteSnapshot(page.snapshots().at(0), [&] { done = true; });
        settle([&] { return done; });
        // The status line is moved to 0.22 s into its slide, but only if its effect is a
        // SlideFadeEffect.
        if (auto* effect = qobject_cast<SlideFadeEffect*>(page.statusLine()->graphicsEffect())) effect->seek(0.22);
    });
});
