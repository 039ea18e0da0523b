// The folder-size walk on a large generated tree, warm cache, against a plain fts walk and
// `du -s --apparent-size -l` (which also counts folders and links, so its total differs a little).
// Usage: bench_folder_size [folders] [filesPerFolder] [existing tree to measure instead]
#include "foundation/DiskHealthService.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Folder d lands at root/a(d%10)/b(d%97)/c(d), so d=123 gives a3/b26/c123. File sizes are
// (d*131+f*17)%9000, always 0 to 8999 bytes, set with ftruncate and never written. A file that
// fails to open is skipped without notice.
void makeTree(const std::string& root, int folders, int filesPerFolder)
{
    // Four levels of fan-out, like a source tree or a photo library.
    for (int d = 0; d < folders; ++d) {
        const std::string dir = root + "/a" + std::to_string(d % 10) + "/b" + std::to_string(d % 97) + "/c" +
                                std::to_string(d);
        // This makes each ancestor from its prefix, starting at pos 1 so the leading "/" is not a
        // prefix. mkdir on a folder that already exists just fails and is ignored. The last
        // component has no trailing slash, so the next line makes it.
        for (size_t pos = 1; pos != std::string::npos; pos = dir.find('/', pos + 1)) ::mkdir(dir.substr(0, pos).c_str(), 0755);
        ::mkdir(dir.c_str(), 0755);
        for (int f = 0; f < filesPerFolder; ++f) {
            const std::string path = dir + "/f" + std::to_string(f);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0) continue;
            ::ftruncate(fd, (d * 131 + f * 17) % 9000);
            ::close(fd);
        }
    }
}

uint64_t ftsSize(const std::string& path)
{
    char* roots[] = {const_cast<char*>(path.c_str()), nullptr};
    // FTS_PHYSICAL keeps links unfollowed, FTS_XDEV stays on the root's file system and
    // FTS_NOCHDIR leaves the working folder alone.
    FTS* fts = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
    // A root that cannot be opened reads as 0 bytes, the same as an empty tree.
    if (!fts) return 0;
    uint64_t total = 0;
    while (FTSENT* e = ::fts_read(fts)) {
        // Only regular files count. Folders and links add nothing here, unlike in du.
        if (e->fts_info == FTS_F) total += static_cast<uint64_t>(e->fts_statp->st_size);
    }
    ::fts_close(fts);
    return total;
}

uint64_t duSize(const std::string& path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), QStringLiteral("--apparent-size"),
                                    QStringLiteral("-l"), QString::fromStdString(path)});
    du.waitForFinished(-1);
    // du prints "bytes<TAB>path" (-B1 makes the unit one byte). If du fails or prints nothing, the
    // first field converts to 0.
    return du.readAllStandardOutput().split('\t').value(0).toULongLong();
}

template <class F>
void measure(const char* label, F f)
{
    std::vector<double> times;
    uint64_t result = 0;
    // There are seven timed runs. After sorting, times[3] is the median and front() is the best.
    // The printed total comes from the last run.
    for (int i = 0; i < 7; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        result = f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-22s %14llu bytes  median %8.1f ms  best %8.1f ms\n", label, static_cast<unsigned long long>(result),
                times[times.size() / 2], times.front());
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi turns non-numeric text into 0, and 0 folders generates an empty tree.
    const int folders = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int filesPerFolder = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir tmp;
    std::string root;
    // With an existing tree the first two arguments are ignored and nothing is generated. tmp is
    // still created but stays empty.
    if (argc > 3) {
        root = argv[3];
    } else {
        root = tmp.path().toStdString();
        makeTree(root, folders, filesPerFolder);
        std::printf("tree: %d folders, %d files\n", folders, folders * filesPerFolder);
    }
    measure("calculateFolderSize", [&] { return DiskHealthService::calculateFolderSize(root); });
    measure("fts walk", [&] { return ftsSize(root); });
    measure("du --apparent-size -l", [&] { return duSize(root); });
    return 0;
}
