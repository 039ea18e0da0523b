// The General tab's cache size: FeaturePrintCache::currentSize() over a cache folder of many small
// files, warm, against `du -s -B1 --apparent-size` on the same folder (which also starts a process
// and counts the folder itself). Prints key=value lines; ratio is our median time over du's.
// Usage: settings_cache_size [files] [bytesPerFile]
#include "BenchHome.h"

#include "foundation/Paths.h"
#include "similarphotos/FeaturePrintCache.h"

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
template <class F>
double medianMs(F f, int runs = 9)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

uint64_t duSize(const std::string& path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), QStringLiteral("--apparent-size"),
                                    QString::fromStdString(path)});
    du.waitForFinished(-1);
    return du.readAllStandardOutput().split('\t').value(0).toULongLong();
}
}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 60000;
    const int bytes = argc > 2 ? std::atoi(argv[2]) : 2048;
    BenchHome home;
    const std::string folder = FeaturePrintCache::folderPath();
    std::filesystem::create_directories(folder);
    const std::string block(static_cast<size_t>(bytes), 'p');
    for (int i = 0; i < files; ++i) {
        const int fd = ::open(Paths::join(folder, std::to_string(i) + ".fp").c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0) continue;
        if (::write(fd, block.data(), block.size()) < 0) std::perror("write");
        ::close(fd);
    }

    uint64_t ours = 0, theirs = 0;
    ours = FeaturePrintCache::currentSize();  // warm the cache
    theirs = duSize(folder);
    const double oursMs = medianMs([&] { ours = FeaturePrintCache::currentSize(); });
    const double duMs = medianMs([&] { theirs = duSize(folder); });
    std::printf("files=%d\nbytes_per_file=%d\n", files, bytes);
    std::printf("current_size_bytes=%llu\ndu_bytes=%llu\n", static_cast<unsigned long long>(ours),
                static_cast<unsigned long long>(theirs));
    std::printf("current_size_ms=%.1f\ndu_ms=%.1f\nratio=%.2f\nbudget_ratio=1.5\n", oursMs, duMs, oursMs / duMs);
    return ours == static_cast<uint64_t>(files) * static_cast<uint64_t>(bytes) ? 0 : 1;
}
