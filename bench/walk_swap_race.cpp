// walk-swap-race [SECONDS]: the finders and Smart Clean against a folder swapped back and forth for
// a link every 2 ms. A tree holds a folder of pictures that are also duplicates of a file beside
// it, and ~/Downloads a folder of disk images; a sentinel folder for each holds byte copies of
// them, each read time set before its modification time. A thread renames each folder away and
// puts a link to its sentinel in its place, then puts it back, every 2 ms, while Large Files,
// Duplicates, Similar Photos (its walk, header read and print) and Smart Clean's disk-image scan
// run in turn. Prints, per walk, the runs made and how many sentinel files were listed, grouped or
// read (any of them above 0 is a fault), then the swaps made.
#include "BenchHome.h"
#include "duplicates/DuplicateFinder.h"
#include "foundation/Clock.h"
#include "largefiles/LargeFilesModel.h"
#include "platform/ImageDescriptorPrinter.h"
#include "platform/ImageSource.h"
#include "similarphotos/SimilarPhotosService.h"
#include "smartclean/CleanerScanners.h"

#include <QCoreApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr time_t kRead = 1000000000;
constexpr time_t kWritten = 1500000000;

std::set<std::pair<dev_t, ino_t>> sentinelFiles;

bool isSentinel(dev_t device, ino_t inode) { return sentinelFiles.count({device, inode}) > 0; }

// Files of the sentinel whose read time moved.
int sentinelReads(const std::string& sentinel)
{
    int read = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(sentinel)) {
        struct stat st;
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0 && st.st_atim.tv_sec != kRead) ++read;
    }
    return read;
}

// Byte copies of the files below `folder` in `sentinel`, each one's read time before its write time.
void copyToSentinel(const std::string& folder, const std::string& sentinel)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const std::string copy = sentinel + e.path().string().substr(folder.size());
        std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
        std::filesystem::copy_file(e.path(), copy);
        const timespec times[2] = {{kRead, 0}, {kWritten, 0}};
        ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
        struct stat st;
        ::stat(copy.c_str(), &st);
        sentinelFiles.insert({st.st_dev, st.st_ino});
    }
}

void swapForLink(const std::string& folder, const std::string& sentinel)
{
    ::rename(folder.c_str(), (folder + ".away").c_str());
    ::symlink(sentinel.c_str(), folder.c_str());
}

void swapBack(const std::string& folder)
{
    ::unlink(folder.c_str());
    ::rename((folder + ".away").c_str(), folder.c_str());
}

void makePicture(const std::string& path, int seed)
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * seed) & 255, (y * 3 + seed) & 255, (x + y) & 255));
    image.save(QString::fromStdString(path), "PNG");
}
}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    BenchHome home;
    QCoreApplication app(argc, argv);

    const std::string root = home.home() + "/Pictures";
    const std::string folder = root + "/trip";
    const std::string sentinel = home.home() + "/elsewhere";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(sentinel);
    for (int i = 0; i < 40; ++i) makePicture(folder + "/p" + std::to_string(i) + ".png", i % 8 + 1);
    std::filesystem::copy_file(folder + "/p0.png", root + "/copy-of-p0.png");
    copyToSentinel(folder, sentinel);

    // Disk images in a folder of ~/Downloads and in one below it, for Smart Clean.
    const std::string images = home.home() + "/Downloads/stuff";
    const std::string imagesSentinel = home.home() + "/elsewhere-images";
    for (int i = 0; i < 40; ++i) {
        const std::string path = images + (i % 2 ? "/deeper" : "") + "/image" + std::to_string(i) + ".dmg";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fprintf(f, "disk image %d", i);
            std::fclose(f);
        }
    }
    copyToSentinel(images, imagesSentinel);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            swapForLink(folder, sentinel);
            swapForLink(images, imagesSentinel);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            swapBack(folder);
            swapBack(images);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            swaps += 4;
        }
    });

    struct Tally {
        int64_t runs = 0;
        int64_t listed = 0;  // sentinel files in a result
    } large, dupes, photos, cleaner;
    const CleanerScanInputs inputs{CleanerPlaces(home.home(), {}, std::nullopt, CleanerPlaces::Counterparts::standard()),
                                   Clock::shared().now(), 30, std::nullopt};
    ImageDescriptorPrinter printer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (const LargeFileInfo& f : LargeFilesModel::walk({root}, 1)) large.listed += isSentinel(f.identity.device, f.identity.inode);
        ++large.runs;

        DuplicateFinder::Options options;
        options.roots = {root};
        for (const DuplicateGroup& g : DuplicateFinder::find(options))
            for (const DuplicateFile& f : g.files) dupes.listed += isSentinel(f.identity.device, f.identity.inode);
        ++dupes.runs;

        for (SimilarPhoto& p : SimilarPhotosService::enumerateImages({root}, {}, 1)) {
            photos.listed += isSentinel(p.identity.device, p.identity.inode);
            ImageSource::pixelCount(p.path, &p.identity);
            printer.compute(p.path, &p.identity);
        }
        ++photos.runs;

        for (const CleanerItem::Found& f : CleanerScanners::scanCategory(CleanerCategory::CategoryType::unusedDiskImages, inputs))
            cleaner.listed += f.identity && isSentinel(f.identity->device, f.identity->inode);
        ++cleaner.runs;
    }
    stop = true;
    swapper.join();

    std::printf("largefiles_runs=%lld\nlargefiles_sentinel_listed=%lld\n", (long long)large.runs, (long long)large.listed);
    std::printf("duplicates_runs=%lld\nduplicates_sentinel_grouped=%lld\n", (long long)dupes.runs, (long long)dupes.listed);
    std::printf("photos_runs=%lld\nphotos_sentinel_listed=%lld\n", (long long)photos.runs, (long long)photos.listed);
    std::printf("smartclean_runs=%lld\nsmartclean_sentinel_listed=%lld\n", (long long)cleaner.runs, (long long)cleaner.listed);
    const int read = sentinelReads(sentinel) + sentinelReads(imagesSentinel);
    std::printf("sentinel_files_read=%d\nswaps=%lld\n", read, (long long)swaps.load());
    return large.listed + dupes.listed + photos.listed + cleaner.listed + read == 0 ? 0 : 1;
}
