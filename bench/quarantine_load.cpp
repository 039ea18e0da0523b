// The quarantine store's start over large store files: a 100 MB manifest of empty arrays (a
// damaged or hostile file), a manifest of many real records, and a journal of as many entries left
// by a crash. Each case opens in a process of its own and reports how long the main thread was held
// (the longest gap of a 5 ms timer, the constructor included), how long until the list was loaded,
// and the peak resident memory above the process's own before the store was made, beside the size
// of the file read. Runs in a private temporary home; nothing of the user's is touched.
// The screen case shows the quarantine screen over the manifest, then restores one record and
// deletes another, and reports the longest hold of the main thread in each of the three phases
// (each followed by a second for the list's refresh and motion) and the peak memory against the
// manifest's size.
// Usage: quarantine-load [records (1000000)] [folder for the temporary home]
//        quarantine-load --open <store folder>     (one case; used by the first form)
//        quarantine-load --screen <store folder>   (the screen case; used by the first form)
#include "foundation/Clock.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "quarantine/QuarantineView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size() + 1);
    return 0;
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The longest gap between two ticks of a 5 ms main-thread timer: how long the thread was held.
struct GapWatch {
    QTimer ticks;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    GapWatch()
    {
        clock.start();
        QObject::connect(&ticks, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        ticks.start(5);
    }
    // The longest gap so far, the one still open included.
    qint64 longestGap() const { return std::max(longest, clock.nsecsElapsed() - last); }
};

int open(const std::string& dir)
{
    GapWatch watch;
    QElapsedTimer& clock = watch.clock;
    while (clock.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.longest = 0;
    const long baseline = statusKb("VmRSS");

    const qint64 t0 = clock.nsecsElapsed();
    QuarantineService store(dir);
    const qint64 made = clock.nsecsElapsed() - t0;
    while (!store.isLoaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 loaded = clock.nsecsElapsed() - t0;
    QCoreApplication::processEvents();  // the tick after the last stall
    std::printf("constructor_seconds=%.3f\nloaded_seconds=%.3f\nlongest_stall_seconds=%.3f\npeak_above_start_mb=%.1f\nrecords=%zu\n",
                made / 1e9, loaded / 1e9, watch.longestGap() / 1e9,
                double(statusKb("VmHWM") - baseline) / 1024.0, store.items().size());
    return 0;
}

// The screen over the store: the longest hold of the main thread while the list first appears, while
// one record is restored and while another is deleted, each phase followed by a second of events.
int screen(const std::string& dir)
{
    GapWatch watch;
    QElapsedTimer& clock = watch.clock;
    qint64& last = watch.last;
    qint64& longest = watch.longest;
    auto runFor = [&](int ms) {
        const qint64 end = clock.elapsed() + ms;
        while (clock.elapsed() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    auto phase = [&](const char* name, const std::function<void()>& start, const std::function<bool()>& done) {
        runFor(50);
        QCoreApplication::processEvents();
        last = clock.nsecsElapsed();
        longest = 0;
        const qint64 t0 = clock.nsecsElapsed();
        start();
        while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 finished = clock.nsecsElapsed() - t0;
        runFor(1000);
        std::printf("%s_seconds=%.3f\n%s_longest_hold_seconds=%.3f\n", name, finished / 1e9, name,
                    watch.longestGap() / 1e9);
    };
    runFor(50);
    const long baseline = statusKb("VmRSS");

    std::unique_ptr<QuarantineService> store;
    std::unique_ptr<QuarantineView> view;
    phase(
        "show",
        [&] {
            store = std::make_unique<QuarantineService>(dir);
            view = std::make_unique<QuarantineView>(*store);
            view->resize(980, 722);
            view->show();
        },
        [&] { return store->isLoaded() && (view->showsList() || store->items().empty()) && !view->hasPendingRefresh(); });
    const size_t count = store->items().size();
    if (count < 3) {
        std::fprintf(stderr, "the store holds %zu records\n", count);
        return 1;
    }
    QFuture<bool> restored, deleted;
    phase(
        "restore", [&] { restored = store->restore(store->items()[count / 2]); }, [&] { return restored.isFinished(); });
    phase(
        "delete", [&] { deleted = store->permanentlyDelete(store->items()[count / 3]); }, [&] { return deleted.isFinished(); });
    std::printf("restored=%d\ndeleted=%d\nrecords_after=%zu\npeak_above_start_mb=%.1f\n", restored.result(), deleted.result(),
                store->items().size(), double(statusKb("VmHWM") - baseline) / 1024.0);
    return 0;
}

// `count` records of files in `dir`, each stored file a hard link of one of a few files there (a
// file takes at most 65,000 names).
std::vector<QuarantineItem> records(const std::string& dir, size_t count)
{
    std::string first;
    std::vector<QuarantineItem> out;
    out.reserve(count);
    QuarantineItem item;
    item.quarantineDate = Clock::shared().now();
    item.categoryName = QStringLiteral("Application Caches");
    item.purgeDays = 7;
    item.size = 4096;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "cache-entry-" + std::to_string(i) + ".bin";
        item.id = QUuid::createUuid();
        item.originalPath = dir + "-originals/some-application/subfolder/" + name;
        item.quarantinePath = dir + "/" + item.idText().left(8).toStdString() + "_" + name;
        item.fileName = QString::fromStdString(name);
        if (i % 60000 == 0) {
            first = dir + "/0000000A_first-" + std::to_string(i);
            ::close(::open(first.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        }
        ::link(first.c_str(), item.quarantinePath.c_str());
        out.push_back(item);
    }
    return out;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--screen") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return screen(argv[2]);
    }
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--open") return open(argv[2]);

    const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    QTemporaryDir root(QString::fromLocal8Bit(argc > 2 ? argv[2] : "/tmp") + QStringLiteral("/tarnby-bench-XXXXXX"));
    root.setAutoRemove(qEnvironmentVariableIsEmpty("QUARANTINE_LOAD_KEEP"));  // kept: to open a case again by hand
    const std::string home = root.path().toStdString();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    struct Case {
        const char* name;
        std::string dir;
        std::string file;
    };
    std::vector<Case> cases;
    {
        const std::string dir = home + "/empty-arrays";
        ::mkdir(dir.c_str(), 0700);
        std::string bytes = "[";
        while (bytes.size() < 100u * 1000 * 1000) bytes += "[],";
        bytes += "[]]";
        writeAll(dir + "/" + QuarantineManifest::kFileName, bytes);
        cases.push_back({"empty_arrays", dir, dir + "/" + QuarantineManifest::kFileName});
    }
    {
        const std::string dir = home + "/manifest";
        ::mkdir(dir.c_str(), 0700);
        writeAll(dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode(records(dir, count)).toStdString());
        cases.push_back({"manifest", dir, dir + "/" + QuarantineManifest::kFileName});
    }
    {
        const std::string dir = home + "/journal";
        ::mkdir(dir.c_str(), 0700);
        writeAll(dir + "/" + QuarantineManifest::kFileName, "[]");
        writeAll(dir + "/" + QuarantineManifest::kJournalFileName, QuarantineManifest::encodeJournal(records(dir, count)).toStdString());
        cases.push_back({"journal", dir, dir + "/" + QuarantineManifest::kJournalFileName});
    }

    {
        // The screen's store: the manifest case's records, in a folder of its own.
        const std::string dir = home + "/screen";
        ::mkdir(dir.c_str(), 0700);
        writeAll(dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode(records(dir, count)).toStdString());
        cases.push_back({"screen", dir, dir + "/" + QuarantineManifest::kFileName});
    }

    std::printf("records=%zu\n", count);
    for (const Case& c : cases) {
        struct stat st {};
        ::stat(c.file.c_str(), &st);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString mode = std::string(c.name) == "screen" ? QStringLiteral("--screen") : QStringLiteral("--open");
        child.start(QCoreApplication::applicationFilePath(), {mode, QString::fromStdString(c.dir)});
        child.waitForFinished(-1);
        std::printf("\n[%s]\nfile_mb=%.1f\n%s", c.name, double(st.st_size) / 1e6, child.readAllStandardOutput().constData());
    }
    return 0;
}
