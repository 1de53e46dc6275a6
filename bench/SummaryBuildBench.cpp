// Building the dive summary cache from a store of 2000 real dive files, and reading it back. The
// build should be bound by loading the dives: it is measured against loading the same files alone.
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "SummaryRecords.h"
#include "TdcLogBuilder.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include "AtomicFile.h"

#include <QFile>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

namespace {

constexpr int kDives = 2000;
constexpr int kProfiles = 10; // distinct logs per device; the store holds many copies of each

// Thread CPU time: the machines these run on are shared, and wall time there measures the neighbours.
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int depthAt(double fraction, int bottomCm)
{
    const double bottom = bottomCm + 150 * std::sin(fraction * 40);
    if (fraction < 0.05)
        return int(bottom * fraction / 0.05);
    if (fraction < 0.6)
        return int(bottom);
    return int(bottom * (1 - (fraction - 0.6) / 0.4));
}

// An hour at 2 s: open circuit trimix with a deco stop phase, with sensor records.
QByteArray x1Log(int profile)
{
    const int samples = 1800;
    X1LogBuilder b = X1LogBuilder().version(3).sensorFlag().periodIndex(3).diveNumber(profile + 1);
    b.gasTable({{.n2 = 44, .he = 35, .tableIndex = 0}, {.n2 = 50, .tableIndex = 1}});
    for (int i = 0; i < samples; ++i) {
        const double f = double(i) / samples;
        const bool deco = f > 0.65;
        b.sample({.depthCm = depthAt(f, 3000 + 200 * profile),
                  .temp = 220 - int(40 * f),
                  .firstStopCm = deco ? 300 * (1 + int((1 - f) * 6)) : 0,
                  .minutes = deco ? int((1 - f) * 40) : 99,
                  .stopTime = deco ? 1 + (i / 60) % 3 : 0,
                  .gasSlot = f < 0.8 ? 0 : 1,
                  .sensor = {0x37, std::uint8_t(128 + i % 5), std::uint8_t(129 - i % 3), 130}});
    }
    return b.diveFile().description("Reef,\"drift to the north wall\",\"20 m vis\"").bytes();
}

// An hour at 2 s from a TDC-3, each record carrying only what changed.
QByteArray tdcLog(int profile)
{
    const int records = 1800;
    TdcLogBuilder b = TdcLogBuilder().periodSeconds(2).diveNumber(profile + 1);
    b.gasTable({{.n2 = 79, .gasSet = 1, .tableIndex = 0}, {.n2 = 50, .gasSet = 1, .tableIndex = 1}});
    b.sample({.temp = 240, .depthCm = 0, .tts = 0, .stopOrNdl = TdcSample::ndl(99), .gasIndex = 0});
    for (int i = 1; i < records; ++i) {
        const double f = double(i) / records;
        TdcSample s{.depthCm = depthAt(f, 1800 + 100 * profile)};
        if (i % 30 == 0)
            s.temp = 240 - int(50 * f);
        if (f > 0.7 && i % 30 == 0) {
            s.stopDepthCm = 300;
            s.tts = int((1 - f) * 20);
            s.stopOrNdl = TdcSample::stopTime(2);
        }
        if (i == int(records * 0.85))
            s.gasIndex = 1;
        b.sample(s);
    }
    return b.diveFile().bytes();
}

// A private home with 2000 dive files, half of each kind, made once for the whole run.
struct Store
{
    TestHome home;
    QStringList paths;
    qint64 bytes = 0;

    Store()
    {
        std::vector<QByteArray> x1, tdc;
        for (int p = 0; p < kProfiles; ++p) {
            x1.push_back(x1Log(p));
            tdc.push_back(tdcLog(p));
        }
        const QString folder = home.folders().storeFolder;
        for (int i = 0; i < kDives; ++i) {
            const bool isTdc = i % 2 == 1;
            const int number = i / 2 + 1;
            const QDate date = QDate(2015, 1, 1).addDays(number);
            const QString name = isTdc ? diveFileName(QStringLiteral("1803-0022"), number, date, QLocale::c())
                                       : diveFileName(QStringLiteral("4711"), number, date, QLocale::c());
            const QByteArray &content = (isTdc ? tdc : x1)[size_t(i / 2 % kProfiles)];
            AtomicFile::write(folder + name, content);
            paths.append(folder + name);
            bytes += content.size();
        }
    }
};

Store &store()
{
    static const std::unique_ptr<Store> instance = std::make_unique<Store>();
    return *instance;
}

void buildCache(SummaryRecords &cache)
{
    cache.rebuild(SummaryDiveNames(cache.storeFolder()), cache.fileBuilder(), [] { return false; });
    cache.save();
}

// What the builder thread does, on this thread: list, load and summarise every dive, save the file.
void BM_BuildSummaryCache(benchmark::State &state)
{
    Store &s = store();
    SummaryRecords cache(s.home.folders().storeFolder);
    double buildMs = 0;
    for (auto _ : state) {
        const double start = threadMs();
        buildCache(cache);
        buildMs += threadMs() - start;
    }
    if (cache.count() != kDives) {
        state.SkipWithError("not every dive was summarised");
        return;
    }
    // The loader alone over the same files, in the same run.
    const double start = threadMs();
    for (std::int64_t round = 0; round < state.iterations(); ++round) {
        for (const QString &path : s.paths) {
            DiveLoadResult result;
            benchmark::DoNotOptimize(LoadDiveRecord(path, result));
        }
    }
    const double loadMs = (threadMs() - start) / double(state.iterations());
    buildMs /= double(state.iterations());

    state.SetItemsProcessed(state.iterations() * kDives);
    state.counters["store_MB"] = double(s.bytes) / (1024.0 * 1024.0);
    state.counters["dives_per_s"] = kDives / (buildMs / 1000);
    state.counters["build_ms"] = buildMs;
    state.counters["load_only_ms"] = loadMs;
    state.counters["x_load"] = buildMs / loadMs;
    cache.reset();
}

// divesmry.dat of 2000 records read into memory, as the details button does, then every record
// taken out as the details table fills its rows.
void BM_ReloadSummaryCache(benchmark::State &state)
{
    SummaryRecords cache(store().home.folders().storeFolder);
    buildCache(cache);
    QFile file(cache.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no cache file");
        return;
    }
    const QByteArray bytes = file.readAll();
    double reloadMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cache.reset();
        AtomicFile::write(cache.filePath(), bytes);
        state.ResumeTiming();
        const double start = threadMs();
        cache.load();
        reloadMs += threadMs() - start;
        for (int i = 0; i < cache.count(); ++i)
            benchmark::DoNotOptimize(cache.at(i));
    }
    state.SetItemsProcessed(state.iterations() * kDives);
    state.counters["records"] = double(bytes.size() / DiveSummaryRecord::kSize);
    state.counters["reload_ms"] = reloadMs / double(state.iterations());
    cache.reset();
}

} // namespace

BENCHMARK(BM_BuildSummaryCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReloadSummaryCache)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
