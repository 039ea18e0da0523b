// rescan-memory DIR [RESCANS]: resident memory across rescans of one folder through the real scan
// view model with the Space Scanner screen shown, as a user rescanning a volume does. Prints the
// resident size after each scan has completed and its screen has settled, and the last against the
// first (budget: the tenth within 10 % of the first). A 500,000-entry tree:
//   make-tree /tmp/rtree 25000 475000 1 && rescan-memory /tmp/rtree
#include "kit/AppFonts.h"
#include "platform/HeapTrim.h"
#include "scan/ScanViewModel.h"
#include "scanner/ScannerContentView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Lets the screen paint and its deferred deletions and workers finish.
void settle(int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", "2", 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rescan-memory DIR [RESCANS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int rescans = argc > 2 ? std::atoi(argv[2]) : 10;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*=false"));
    AppFonts::install();

    ScanViewModel vm;
    ScannerContentView screen(vm);
    screen.resize(979, 722);
    screen.show();
    settle(200);
    std::printf("before_first_scan_mib=%.1f\n", residentMiB());

    double first = 0, last = 0;
    for (int i = 1; i <= rescans; ++i) {
        vm.startScan(dir);
        while (vm.scanState() == ScanViewModel::ScanState::scanning) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (vm.scanState() != ScanViewModel::ScanState::completed) {
            std::fprintf(stderr, "rescan-memory: %s\n", qPrintable(vm.scanState().message));
            return 1;
        }
        // The trim a replaced tree asks for has run by then.
        settle(int(HeapTrim::kDelay * 1000) + 1000);
        last = residentMiB();
        if (i == 1) {
            first = last;
            std::printf("entries=%lld\n", (long long)vm.progress().filesScanned);
        }
        std::printf("scan_%d_rss_mib=%.1f\n", i, last);
        std::fflush(stdout);
    }
    const double growth = first > 0 ? (last - first) / first * 100.0 : 0;
    std::printf("growth_last_vs_first_percent=%.1f\nwithin_budget=%s\n", growth, growth <= 10.0 ? "yes" : "no");
    return 0;
}
