// largefiles ROOT MIN_BYTES: the large-file walk of one root, in a throw-away home. Prints each
// listed path on its own line (escaped as the dupes bench does, in the finder's order), then
// files= and seconds=.
#include "BenchHome.h"
#include "largefiles/LargeFilesModel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: largefiles ROOT MIN_BYTES\n");
        return 2;
    }
    BenchHome home;
    const uint64_t minBytes = std::strtoull(argv[2], nullptr, 10);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<LargeFileInfo> files = LargeFilesModel::walk({argv[1]}, minBytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const LargeFileInfo& f : files) std::printf("%s\n", benchEscaped(f.path).c_str());
    std::printf("files=%zu\nseconds=%.3f\n", files.size(), seconds);
    return 0;
}
