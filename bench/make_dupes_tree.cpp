// make-dupes-tree DIR SEED: builds a repeatable tree for the duplicate benchmarks, about 4 GiB so
// it stays in the page cache. About 100,000 files of random content, 20,000 of them of 100 KiB or
// more; 5 % of those in groups of 2–5 copies; files of one size that differ in the first 4 KiB,
// and others that differ only in their last byte; hard and symbolic links; hidden files and a
// hidden folder; a package-named folder; small duplicates below the size floor.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr uint64_t kFloor = 102400;
constexpr size_t kLargeFiles = 20000;
constexpr size_t kSmallFiles = 80000;

void fail(const std::string& what)
{
    std::fprintf(stderr, "make-dupes-tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Content of a seed: the same seed always gives the same bytes.
void fill(std::string& buf, uint64_t size, uint64_t seed)
{
    buf.resize(size);
    uint64_t s = seed * 0x9E3779B97F4A7C15ULL + 1;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        std::memcpy(&buf[i], &s, 8);
    }
    for (; i < size; ++i) buf[i] = static_cast<char>(s >> (8 * (i % 8)));
}

void write(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(path);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) fail(path);
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void mkdirs(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail(path);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-dupes-tree DIR SEED\n");
        return 2;
    }
    const std::string root = argv[1];
    std::mt19937_64 rng(std::strtoull(argv[2], nullptr, 10));
    const auto below = [&](uint64_t n) { return rng() % n; };
    // Large sizes spread evenly on a log scale from 100 KiB to 350 KiB (mean about 200 KiB).
    std::uniform_real_distribution<double> logSize(std::log(double(kFloor)), std::log(350.0 * 1024));
    const auto largeSize = [&] { return static_cast<uint64_t>(std::exp(logSize(rng))); };
    // Small sizes: mostly a few KiB, never reaching the floor.
    std::lognormal_distribution<double> smallDist(7.5, 1.2);
    const auto smallSize = [&] { return std::min<uint64_t>(static_cast<uint64_t>(smallDist(rng)), kFloor - 1); };

    mkdirs(root);
    std::vector<std::string> folders;
    for (int a = 0; a < 20; ++a) {
        const std::string area = root + "/area" + std::to_string(a);
        mkdirs(area);
        for (int f = 0; f < 50; ++f) {
            folders.push_back(area + "/folder" + std::to_string(f));
            mkdirs(folders.back());
        }
    }
    const std::string hidden = root + "/.hidden-folder";
    const std::string package = root + "/Archive.photoslibrary";
    mkdirs(hidden);
    mkdirs(package);
    const auto anyFolder = [&] { return folders[below(folders.size())]; };

    std::string buf;
    uint64_t seed = 1000, bytes = 0;
    size_t large = 0, small = 0, serial = 0;
    const auto place = [&](const std::string& folder, const std::string& prefix) {
        return folder + "/" + prefix + std::to_string(serial++) + ".bin";
    };
    const auto emit = [&](const std::string& path, uint64_t size, uint64_t contentSeed) {
        fill(buf, size, contentSeed);
        write(path, buf);
        bytes += size;
        (size >= kFloor ? large : small) += 1;
        return path;
    };
    std::vector<std::string> groupedPaths, uniquePaths;

    // 5 % of the large files in groups of 2-5 identical copies, spread over the tree.
    while (groupedPaths.size() < kLargeFiles / 20) {
        const uint64_t size = largeSize(), s = seed++;
        const uint64_t copies = 2 + below(4);
        for (uint64_t c = 0; c < copies; ++c) groupedPaths.push_back(emit(place(anyFolder(), "copy"), size, s));
    }
    // One size, different first 4 KiB: never read in full.
    for (int i = 0; i < 150; ++i) {
        const uint64_t size = largeSize();
        for (int c = 0; c < 2; ++c) emit(place(anyFolder(), "samesize"), size, seed++);
    }
    // One size and one head, different last byte: read in full, never grouped.
    for (int i = 0; i < 150; ++i) {
        const uint64_t size = largeSize(), s = seed++;
        for (int c = 0; c < 2; ++c) {
            fill(buf, size, s);
            buf[size - 1] = static_cast<char>(buf[size - 1] ^ (c + 1));
            const std::string path = place(anyFolder(), "tail");
            write(path, buf);
            bytes += size;
            ++large;
        }
    }
    // Hidden files and a hidden folder holding copies of grouped files and duplicates of their own.
    for (int i = 0; i < 100; ++i) {
        const std::string& original = groupedPaths[below(groupedPaths.size())];
        const std::string copy = anyFolder() + "/.hidden" + std::to_string(serial++);
        if (::link(original.c_str(), copy.c_str()) != 0) fail(copy);  // a hidden name of a listed file
        const uint64_t size = largeSize(), s = seed++;
        emit(place(hidden, "h"), size, s);
        emit(place(hidden, "h"), size, s);
    }
    // A package-named folder with duplicates inside.
    for (int i = 0; i < 50; ++i) {
        const uint64_t size = largeSize(), s = seed++;
        emit(place(package, "p"), size, s);
        emit(place(package, "p"), size, s);
    }
    // The rest of the large files, unique.
    while (large < kLargeFiles) uniquePaths.push_back(emit(place(anyFolder(), "large"), largeSize(), seed++));
    // Small files, some of them duplicates of each other, all below the floor.
    while (small < kSmallFiles) {
        const uint64_t size = smallSize(), s = seed++;
        emit(place(anyFolder(), "small"), size, s);
        if (below(50) == 0 && small < kSmallFiles) emit(place(anyFolder(), "small"), size, s);
    }
    // Hard links (extra names of grouped and of unique files) and symbolic links.
    for (int i = 0; i < 100; ++i) {
        const std::string& g = groupedPaths[below(groupedPaths.size())];
        const std::string& u = uniquePaths[below(uniquePaths.size())];
        if (::link(g.c_str(), place(anyFolder(), "hardlink").c_str()) != 0) fail(g);
        if (::link(u.c_str(), place(anyFolder(), "hardlink").c_str()) != 0) fail(u);
        if (::symlink(g.c_str(), place(anyFolder(), "symlink").c_str()) != 0) fail(g);
    }
    std::printf("files=%zu\nlarge_files=%zu\ngrouped_files=%zu\nbytes=%llu\n", large + small, large, groupedPaths.size(),
                static_cast<unsigned long long>(bytes));
    return 0;
}
