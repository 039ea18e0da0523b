// make-tree DIR FOLDERS FILES SEED: builds a repeatable folder tree for the scan benchmarks.
// Folders hang at varying depths, files are sparse (truncated to a log-normal size, so a large
// tree costs no disk space), a few entries are symbolic or hard links, a few names are not ASCII.
#include <cerrno>
#include <cmath>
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
const char* const kNonAscii[] = {"Ünïcødé", "日本語", "ñandú", "Ωmega", "café", "Łódź", "🙂smile"};

std::string makeName(std::mt19937_64& rng, const char* prefix, size_t n)
{
    std::string name = prefix + std::to_string(n);
    if (rng() % 20 == 0) name = std::string(kNonAscii[rng() % std::size(kNonAscii)]) + "-" + name;
    return name;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "make-tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make-tree DIR FOLDERS FILES SEED\n");
        return 2;
    }
    const std::string root = argv[1];
    const size_t folderCount = std::strtoull(argv[2], nullptr, 10);
    const size_t fileCount = std::strtoull(argv[3], nullptr, 10);
    std::mt19937_64 rng(std::strtoull(argv[4], nullptr, 10));
    std::lognormal_distribution<double> sizeDistribution(8.5, 2.6);  // median ~5 KB, a long tail

    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) fail(root);
    std::vector<std::string> folders{root};
    std::vector<unsigned> depth{0};
    for (size_t i = 0; i < folderCount; ++i) {
        // Mostly below a random folder (a bushy tree), sometimes below the newest (deep chains).
        size_t parent = rng() % 4 == 0 ? folders.size() - 1 : rng() % folders.size();
        if (depth[parent] > 40) parent = rng() % folders.size();
        std::string path = folders[parent] + "/" + makeName(rng, "dir", i);
        if (::mkdir(path.c_str(), 0755) != 0) fail(path);
        folders.push_back(std::move(path));
        depth.push_back(depth[parent] + 1);
    }

    std::vector<std::string> files;
    files.reserve(fileCount);
    size_t symlinks = 0, hardlinks = 0;
    double bytes = 0;
    for (size_t i = 0; i < fileCount; ++i) {
        const std::string path = folders[rng() % folders.size()] + "/" + makeName(rng, "file", i) + ".dat";
        const unsigned kind = rng() % 100;
        if (kind == 0 && !files.empty()) {
            const std::string& target = files[rng() % files.size()];
            if (::symlink(target.c_str(), path.c_str()) != 0) fail(path);
            ++symlinks;
            continue;
        }
        if (kind == 1 && !files.empty()) {
            if (::link(files[rng() % files.size()].c_str(), path.c_str()) != 0) fail(path);
            ++hardlinks;
            continue;
        }
        const double size = std::min(sizeDistribution(rng), 4.0e9);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) fail(path);
        if (::ftruncate(fd, off_t(size)) != 0) fail(path);
        ::close(fd);
        bytes += std::floor(size);
        files.push_back(path);
    }
    std::printf("folders=%zu\nfiles=%zu\nsymlinks=%zu\nhardlinks=%zu\napparent_bytes=%.0f\n", folderCount,
                fileCount - symlinks - hardlinks, symlinks, hardlinks, bytes);
    return 0;
}
