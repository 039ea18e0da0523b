// A desktop entry at the 1 MiB read limit parses in time proportional to its size (budget: under
// 0.5 s each): one group of distinct keys, distinct groups of one key each, and one key repeated.
// Finding each header's group and each line's key by scanning took 18-23 s on such files.
#include <benchmark/benchmark.h>

#include "platform/DesktopEntry.h"

#include <string>

namespace {
enum Shape { kDistinctKeys, kDistinctGroups, kOneKeyRepeated };

// Short names, so that the file holds as many keys or groups as it can.
std::string shortName(size_t i)
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    do {
        out.push_back(digits[i % 62]);
        i /= 62;
    } while (i > 0);
    return out;
}

std::string megabyteEntry(Shape shape)
{
    std::string out = "[Desktop Entry]\nName=Big\n";
    for (size_t i = 0; out.size() < DesktopEntry::maxFileSize; ++i) {
        const std::string n = shortName(i);
        switch (shape) {
        case kDistinctKeys: out += "K" + n + "=\n"; break;
        case kDistinctGroups: out += "[" + n + "]\n"; break;
        case kOneKeyRepeated: out += "Name=" + n + "\n"; break;
        }
    }
    out.resize(DesktopEntry::maxFileSize);
    return out;
}
}  // namespace

static void BM_ParseMegabyteEntry(benchmark::State& state)
{
    const std::string contents = megabyteEntry(static_cast<Shape>(state.range(0)));
    for (auto _ : state) {
        const auto entry = DesktopEntry::parse(contents);
        if (!entry) state.SkipWithError("the entry did not parse");
        benchmark::DoNotOptimize(entry);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(contents.size()));
}
BENCHMARK(BM_ParseMegabyteEntry)
    ->ArgName("shape")
    ->Arg(kDistinctKeys)
    ->Arg(kDistinctGroups)
    ->Arg(kOneKeyRepeated)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
