#include "SummaryCacheFile.h"
#include "TestHome.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kDives = 2000;

DiveSummaryRecord synthesized(int i)
{
    DiveSummaryRecord r;
    r.Name = QStringLiteral("%1_%2_05-Jan-2015").arg(10000000 + i / 500).arg(i % 500 + 1, 3, 10, QChar(u'0'));
    r.DC_sn = QByteArray::number(10000000 + i / 500);
    r.DiveNumber = i % 500 + 1;
    r.DiveDate = 42000 + i * 0.7;
    r.DiveLength = 0.04;
    r.MaxDepth = float(20 + i % 60);
    r.FO2 = 0.21f;
    r.FN2 = 0.79f;
    r.Notes = "Reef, drift to the north wall, 20 m vis";
    return r;
}

QByteArray cacheFile()
{
    static const QByteArray bytes = [] {
        QByteArray b;
        for (int i = 0; i < kDives; ++i)
            b += synthesized(i).encode();
        return b;
    }();
    return bytes;
}

// Reading divesmry.dat of 2000 records into memory, as the details button does.
void BM_ReloadSummaryCache(benchmark::State &state)
{
    TestHome store;
    SummaryRecords cache(store.folders().storeFolder);
    const QByteArray file = cacheFile();
    for (auto _ : state) {
        placeSummaryCacheFile(state, cache, file);
        benchmark::DoNotOptimize(cache.load());
    }
    state.SetItemsProcessed(state.iterations() * kDives);
    cache.reset();
}

// Reloading and then reading every record back, as the details table fills its rows.
void BM_ReloadAndReadAllRecords(benchmark::State &state)
{
    TestHome store;
    SummaryRecords cache(store.folders().storeFolder);
    const QByteArray file = cacheFile();
    for (auto _ : state) {
        placeSummaryCacheFile(state, cache, file);
        cache.load();
        for (int i = 0; i < cache.count(); ++i)
            benchmark::DoNotOptimize(cache.at(i));
    }
    state.SetItemsProcessed(state.iterations() * kDives);
    cache.reset();
}

// The cache's share of a build: every record looked up by name, then appended, then the file saved.
// Loading the dives themselves is not part of this figure.
void BM_FillAndSaveSummaryCache(benchmark::State &state)
{
    TestHome store;
    SummaryRecords cache(store.folders().storeFolder);
    std::vector<DiveSummaryRecord> records;
    for (int i = 0; i < kDives; ++i)
        records.push_back(synthesized(i));
    for (auto _ : state) {
        cache.clear();
        for (const DiveSummaryRecord &r : records)
            cache.add(r.Name, [&](const QString &) { return std::optional(r); });
        cache.save();
    }
    state.SetItemsProcessed(state.iterations() * kDives);
    cache.reset();
}

} // namespace

BENCHMARK(BM_ReloadSummaryCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAndReadAllRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndSaveSummaryCache)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
