// handoff-round-trips [N]: what a result's way back to the main thread costs on the two roads that
// take it once per item: a command run through ShellRunner (every command) and the privacy
// removal (once per removed trace). Commands are answered in process by a fake, so the figures are
// the hand-off's own: a pool job, the way back, the answer on the main thread.
//   chain: N commands, each started from the answer of the one before (as the privacy removal walks);
//   privacy: a removal run over N/4 selected traces whose removal runs one (fake) command each;
//   fan:   N commands started at once, all answers awaited.
// Each line gives the median of 5 rounds: wall and process CPU microseconds per item.
#include "foundation/ShellRunner.h"
#include "privacy/PrivacyService.h"
#include "BenchHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {
struct Figures {
    double wallUs = 0;
    double cpuUs = 0;
};

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs `round` (which returns once its N items are done) five times, each after an untimed `setup`;
// the medians per item.
Figures measure(int n, const std::function<void()>& round, const std::function<void()>& setup = [] {})
{
    std::vector<double> wall, cpu;
    for (int r = 0; r < 5; ++r) {
        setup();
        QElapsedTimer timer;
        const double cpuStart = cpuSeconds();
        timer.start();
        round();
        wall.push_back(double(timer.nsecsElapsed()) / 1000.0 / n);
        cpu.push_back((cpuSeconds() - cpuStart) * 1e6 / n);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[2], cpu[2]};
}

void waitFor(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void print(const char* name, int n, const Figures& f)
{
    std::printf("%s_items=%d %s_wall_us_per_item=%.2f %s_cpu_us_per_item=%.2f\n", name, n, name, f.wallUs, name, f.cpuUs);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    const BenchHome home;
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    ShellRunner::setFake([](const std::string&, const std::vector<std::string>&) { return ShellRunner::Result::success("ok\n"); });
    QObject context;

    print("chain", n, measure(n, [&] {
        int left = n;
        std::function<void()> next = [&] {
            ShellRunner::runAsync("/bin/true", {}, &context, [&](const ShellRunner::Result&) {
                if (--left > 0) next();
            });
        };
        next();
        waitFor([&] { return left == 0; });
    }));

    PrivacyService& privacy = PrivacyService::shared();
    const int traces = std::max(1, n / 4);
    std::atomic<bool> discovering = true;
    PrivacyService::Sources sources;
    sources.runningBundleIds = [] { return QSet<QString>(); };
    sources.clearClipboard = [] {};
    sources.discover = [traces, &discovering](const QSet<QString>&) {
        std::vector<PrivacyService::PrivacyItem> items;
        if (!discovering) return items;
        for (int i = 0; i < traces; ++i) {
            PrivacyService::PrivacyItem item;
            item.id = QUuid::createUuid();
            item.action.kind = PrivacyService::PrivacyItem::Action::Kind::resetQuickLookCache;
            item.isSelected = true;
            items.push_back(std::move(item));
        }
        return items;
    };
    privacy.setSources(sources);
    print("privacy", traces, measure(traces, [&] {
        bool cleaned = false;
        privacy.cleanSelected([&] { cleaned = true; });
        waitFor([&] { return cleaned; });
    }, [&] {
        discovering = true;
        bool scanned = false;
        privacy.scan(nullptr, [&] { scanned = true; });
        waitFor([&] { return scanned; });
        discovering = false;  // the rescan after the removal finds nothing
    }));
    // Last: with a continuation attached to each command's future, this crashed inside Qt.
    print("fan", n, measure(n, [&] {
        int left = n;
        for (int i = 0; i < n; ++i) ShellRunner::runAsync("/bin/true", {}, &context, [&](const ShellRunner::Result&) { --left; });
        waitFor([&] { return left == 0; });
    }));
    return 0;
}
