// The administrator scan parses the helper's whole output on the main thread in one piece: a new
// tree from every line, or a merge in which every line is one the tree already has.
#include <benchmark/benchmark.h>

#include "scan/PrivilegedScanner.h"

#include <string>

namespace {
// /v with `folders` folders of 100 files each, one JSON line per entry, the root's line first.
std::string helperOutput(int folders)
{
    auto line = [](const std::string& path, const std::string& name, uint64_t size, bool dir, const std::string& parent) {
        return "{\"path\":\"" + path + "\",\"name\":\"" + name + "\",\"size\":" + std::to_string(size) +
               ",\"isDir\":" + (dir ? "true" : "false") + ",\"parentPath\":\"" + parent + "\"}\n";
    };
    std::string out = line("/v", "v", 0, true, "/");
    for (int f = 0; f < folders; ++f) {
        const std::string folder = "/v/folder" + std::to_string(f);
        out += line(folder, "folder" + std::to_string(f), 0, true, "/v");
        for (int i = 0; i < 100; ++i)
            out += line(folder + "/file" + std::to_string(i), "file" + std::to_string(i), uint64_t(i * 37 + f), false, folder);
    }
    return out;
}
}  // namespace

static void BM_AdminParseNewTree(benchmark::State& state)
{
    const std::string output = helperOutput(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PrivilegedScanner::parseOutput(output, "/v", std::nullopt));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 101);
}
BENCHMARK(BM_AdminParseNewTree)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_AdminParseMergeNothingNew(benchmark::State& state)
{
    const std::string output = helperOutput(int(state.range(0)));
    const FileNode tree = PrivilegedScanner::parseOutput(output, "/v", std::nullopt)->root;
    for (auto _ : state) benchmark::DoNotOptimize(PrivilegedScanner::parseOutput(output, "/v", tree));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 101);
}
BENCHMARK(BM_AdminParseMergeNothingNew)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
