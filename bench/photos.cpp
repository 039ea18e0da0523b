// photos: runs the real Similar Photos service on ROOT twice, first with an empty print cache, then
// with the cache the first scan filled, and prints what it found and how fast.
//
//   photos ROOT [THRESHOLD]        (THRESHOLD a float, default 0.32)
//
// HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point at $TMPDIR/tarnby-bench-photos,
// emptied before the first scan. Standard output: one line per group of the first scan, its member
// paths sorted bytewise and joined by TAB, the lines sorted (a "\" prints as "\\", TAB as "\t",
// newline as "\n"); then groups=, images=, seconds=, images_per_second=, cache_hits= of the first
// scan and the same keys, prefixed "rescan_", of the second.
#include "platform/ImageDescriptorPrinter.h"
#include "quarantine/QuarantineService.h"
#include "similarphotos/SimilarPhotosService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
std::string escaped(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

void runScan(SimilarPhotosService& service, float threshold, const std::string& root)
{
    QEventLoop loop;
    QObject::connect(&service, &SimilarPhotosService::groupsPublished, &loop, &QEventLoop::quit);
    service.scan(threshold, std::vector<std::string>{root});
    loop.exec();
}

void printFigures(const SimilarPhotosService& service, const char* prefix)
{
    const double seconds = service.scanTime();
    std::printf("%sgroups=%zu\n%simages=%lld\n%sseconds=%.3f\n%simages_per_second=%.1f\n%scache_hits=%lld\n", prefix,
                service.groups().size(), prefix, static_cast<long long>(service.lastScanAnalyzed()), prefix, seconds, prefix,
                seconds > 0 ? static_cast<double>(service.lastScanAnalyzed()) / seconds : 0.0, prefix,
                static_cast<long long>(service.lastScanReused()));
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: photos ROOT [THRESHOLD]\n");
        return 2;
    }
    const std::string root = argv[1];
    const float threshold = argc > 2 ? std::strtof(argv[2], nullptr) : 0.32f;
    const QString bench = QDir::tempPath() + QStringLiteral("/tarnby-bench-photos");
    QDir(bench).removeRecursively();
    QDir().mkpath(bench + QStringLiteral("/cache"));
    ::setenv("HOME", bench.toLocal8Bit().constData(), 1);
    ::setenv("XDG_CACHE_HOME", (bench + QStringLiteral("/cache")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (bench + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_DATA_HOME", (bench + QStringLiteral("/data")).toLocal8Bit().constData(), 1);

    QCoreApplication app(argc, argv);
    QuarantineService store((bench + QStringLiteral("/quarantine")).toStdString());
    SimilarPhotosService service(store, std::make_shared<ImageDescriptorPrinter>());

    runScan(service, threshold, root);
    std::vector<std::string> lines;
    for (const SimilarPhotoGroup& group : service.groups()) {
        std::vector<std::string> members;
        for (const SimilarPhoto& photo : group.photos) members.push_back(escaped(photo.path));
        std::sort(members.begin(), members.end());
        std::string line;
        for (const std::string& m : members) line += (line.empty() ? "" : "\t") + m;
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    printFigures(service, "");

    runScan(service, threshold, root);
    printFigures(service, "rescan_");
    return 0;
}
