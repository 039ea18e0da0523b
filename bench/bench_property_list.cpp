// Refusing a property list nested too deep must cost about as much as reading its bytes: binary
// chains of 31,000 and 120,000 arrays (which crashed the readers), an XML chain of 150,000, and an
// ordinary list of the same size for comparison.
#include <benchmark/benchmark.h>

#include "../tests/support/BinaryPropertyList.h"
#include "platform/PropertyList.h"

static void BM_RefuseBinaryChain(benchmark::State& state)
{
    const QByteArray bytes = BinaryPropertyList::chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (PropertyList::parse(bytes)) state.SkipWithError("a chain deeper than the limit was read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_RefuseBinaryChain)->Arg(31000)->Arg(120000)->Unit(benchmark::kMillisecond);

static void BM_RefuseXmlChain(benchmark::State& state)
{
    const int levels = static_cast<int>(state.range(0));
    const QByteArray bytes = "<plist>" + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels) + "</plist>";
    for (auto _ : state) {
        if (PropertyList::parse(bytes)) state.SkipWithError("a chain deeper than the limit was read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_RefuseXmlChain)->Arg(150000)->Unit(benchmark::kMillisecond);

// 30,000 small dictionaries in one array: about the size of the 120,000-level chain.
static void BM_ReadOrdinaryBinaryList(benchmark::State& state)
{
    QVariantList list;
    for (int i = 0; i < 30000; ++i) list.append(QVariantMap{{QStringLiteral("n"), qlonglong(i)}});
    const QByteArray bytes = PropertyList::toBinary(list);
    for (auto _ : state) benchmark::DoNotOptimize(PropertyList::parse(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadOrdinaryBinaryList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
