// Byte texts are formatted for every row of every list; they should cost well under a microsecond.
#include <benchmark/benchmark.h>

#include "foundation/ByteFormatter.h"
#include "foundation/FileStyleByteFormatter.h"

static void BM_ByteFormatter(benchmark::State& state)
{
    uint64_t v = 123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteFormatter::format(v));
        v = v * 3 + 7;
    }
}
BENCHMARK(BM_ByteFormatter);

static void BM_FileStyleByteFormatter(benchmark::State& state)
{
    int64_t v = 123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileStyleByteFormatter::format(v));
        v = (v * 3 + 7) & 0xFFFFFFFFFFFF;
    }
}
BENCHMARK(BM_FileStyleByteFormatter);

BENCHMARK_MAIN();
