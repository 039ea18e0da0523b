/*
 * Builds the duplicate tests' files and views: repeatable xorshift contents, files with a chosen
 * modification time, sparse files, groups seen as sets of paths, and a scan that waits until it
 * has finished.
 */
#include "DuplicateTestSupport.h"

#include "duplicates/DuplicateService.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DuplicateTest {

std::string content(uint64_t size, uint32_t seed)
{
    std::string out(size, '\0');
    // Adding 1 to the seed keeps the state nonzero for seed 0; a zero state would make xorshift
    // emit only zeros.
    uint64_t x = 0x9E3779B97F4A7C15ULL * (seed + 1);
    for (uint64_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Each byte is the low 8 bits of the 64-bit state after one shift-xor round.
        out[i] = static_cast<char>(x);
    }
    return out;
}

std::string contentWithTail(uint64_t size, uint32_t headSeed, uint32_t tailSeed)
{
    std::string out = content(size, headSeed);
    // tailSeed + 1 is 1 to 255 for tailSeed 0 to 254, so the last byte always changes. Requires
    // size of at least 1.
    out[size - 1] = static_cast<char>(out[size - 1] ^ static_cast<char>(tailSeed + 1));
    return out;
}

std::string put(const std::string& path, const std::string& bytes, int64_t mtime)
{
    TestEnvironment::writeFile(path, bytes);
    if (mtime > 0) {
        // Sets both the access and modification times; with mtime 0 or below, the file keeps the
        // time it was written.
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return path;
}

std::string sparse(const std::string& path, uint64_t size)
{
    TestEnvironment::writeFile(path, "");
    // Extends the empty file to size bytes without writing data; on failure it returns an empty
    // path.
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) return {};
    return path;
}

PathSets asSets(const std::vector<DuplicateGroup>& groups)
{
    PathSets out;
    for (const DuplicateGroup& g : groups) {
        std::set<std::string> paths;
        for (const DuplicateFile& f : g.files) paths.insert(f.path);
        out.insert(paths);
    }
    return out;
}

bool scanAndWait(DuplicateService& service, std::vector<std::string> roots)
{
    service.scanForDuplicates(std::move(roots));
    return TestEnvironment::waitUntil([&] { return !service.isScanning(); });
}

}  // namespace DuplicateTest
