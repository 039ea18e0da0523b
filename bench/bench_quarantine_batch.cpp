// One quarantine batch of many small files, from the call to the published result (moves, records,
// the saved list): the figure a cleanup of a large cache folder waits for. Then "Restore All" of
// the same store, from the call to the published end (moves back, the list kept in step, the saved
// list). Runs in a private temporary home on the disk of the temporary folder; nothing of the
// user's is touched.
// Usage: bench_quarantine_batch [files (20000)] [runs (3)] [folder for the temporary home]
#include "quarantine/QuarantineService.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string> makeFiles(const std::string& folder, int count)
{
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::string> paths;
    const std::string body(200, 'x');
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder + "/cache-" + std::to_string(i) + ".bin");
        const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, body.data(), body.size());
            ::close(fd);
        }
    }
    return paths;
}
}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir root(QString::fromLocal8Bit(argc > 3 ? argv[3] : "/tmp") + QStringLiteral("/tarnby-bench-XXXXXX"));
    const std::string home = root.path().toStdString();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    QCoreApplication app(argc, argv);

    std::vector<double> seconds;
    std::vector<double> restoreSeconds;
    for (int run = 0; run < runs; ++run) {
        const std::string store = home + "/store-" + std::to_string(run);
        const auto paths = makeFiles(home + "/files-" + std::to_string(run), files);
        QuarantineService service(store);
        const auto t0 = std::chrono::steady_clock::now();
        QFuture<QuarantineService::QuarantineResult> done = service.quarantine(paths, QStringLiteral("Bench"));
        while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (done.result().moved != files || service.items().size() != static_cast<size_t>(files)) {
            std::fprintf(stderr, "only %lld of %d files were quarantined\n", static_cast<long long>(done.result().moved), files);
            return 1;
        }
        const auto t1 = std::chrono::steady_clock::now();
        QFuture<void> back = service.restoreAll();
        while (!back.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        restoreSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
        const bool allBack = std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return ::access(p.c_str(), F_OK) == 0; });
        if (!service.items().empty() || !allBack) {
            std::fprintf(stderr, "%zu records left after restoring all\n", service.items().size());
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(restoreSeconds.begin(), restoreSeconds.end());
    std::printf("files=%d\nruns=%d\nbatch_seconds_median=%.3f\nbatch_seconds_best=%.3f\nfiles_per_second=%.0f\n", files,
                runs, seconds[seconds.size() / 2], seconds.front(), files / seconds[seconds.size() / 2]);
    std::printf("restore_all_seconds_median=%.3f\nrestore_all_seconds_best=%.3f\n", restoreSeconds[restoreSeconds.size() / 2],
                restoreSeconds.front());
    return 0;
}
