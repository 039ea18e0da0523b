// Helpers of the duplicate tests: file contents that share a prefix or not, files with a chosen
// modification time, and groups seen as sets of paths.
#pragma once

#include "duplicates/DuplicateGroup.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class DuplicateService;

namespace DuplicateTest {

// `size` bytes that differ from any other seed's within the first 16 bytes.
std::string content(uint64_t size, uint32_t seed);
// content(size, headSeed) with its last byte changed by `tailSeed` (0..254): equal heads, different tails.
std::string contentWithTail(uint64_t size, uint32_t headSeed, uint32_t tailSeed);
// Writes `bytes` at `path` (folders made) with the modification time `mtime` (seconds since 1970) when above 0.
std::string put(const std::string& path, const std::string& bytes, int64_t mtime = 0);
// Creates a file of `size` bytes with no data on disk.
std::string sparse(const std::string& path, uint64_t size);

using PathSets = std::set<std::set<std::string>>;
PathSets asSets(const std::vector<DuplicateGroup>& groups);

// Starts a scan and runs the event loop until it has published; false on a timeout.
bool scanAndWait(DuplicateService& service, std::vector<std::string> roots);

}  // namespace DuplicateTest
