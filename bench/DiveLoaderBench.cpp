// Loading whole dives through the loader, against a bare inflate of the same file in the same run:
// the loader should cost at most 1.6 times the inflate.
#include "DiveFileBuilder.h"
#include "DiveLoader.h"
#include "DiveStream.h"
#include "TdcLogBuilder.h"
#include "X1LogBuilder.h"

#include "Deflate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Thread CPU time: the machines these run on are shared, and wall time there measures the neighbours.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

// A square-ish profile with a wavy bottom, stops on the way up and a slowly cooling temperature.
int depthAt(double fraction)
{
    const double bottom = 4500 + 300 * std::sin(fraction * 90);
    if (fraction < 0.05)
        return int(bottom * fraction / 0.05);
    if (fraction < 0.6)
        return int(bottom);
    return int(bottom * (1 - (fraction - 0.6) / 0.4));
}

QByteArray x1Dive(int periodIndex, int samples)
{
    X1LogBuilder b = X1LogBuilder().version(3).sensorFlag().periodIndex(periodIndex);
    b.gasTable({{.n2 = 44, .he = 35, .tableIndex = 0}, {.n2 = 79, .tableIndex = 21}});
    for (int i = 0; i < samples; ++i) {
        const double f = double(i) / samples;
        const int depth = depthAt(f);
        const bool deco = f > 0.65 && (i / 400) % 5 != 0;
        b.sample({.depthCm = depth,
                  .temp = 240 - int(60 * f),
                  .firstStopCm = deco ? 300 * (1 + int((1 - f) * 10)) : 0,
                  .minutes = deco ? int((1 - f) * 60) : 99,
                  .setpoint = f < 0.9 ? 130 : 0,
                  .stopTime = deco ? 1 + (i / 60) % 4 : 0,
                  .gasSlot = f < 0.9 ? 0 : 21,
                  .sensor = {0x37, std::uint8_t(128 + i % 5), std::uint8_t(129 - i % 3), 130}});
    }
    return b.diveFile().bytes();
}

QByteArray tdcDive(int periodSeconds, int records)
{
    TdcLogBuilder b = TdcLogBuilder().periodSeconds(periodSeconds).sensors();
    b.gasTable(
        {{.n2 = 44, .he = 35, .gasSet = 1, .tableIndex = 0}, {.n2 = 79, .gasSet = 4, .tableIndex = 1}});
    b.sample({.errors = 0,
              .temp = 240,
              .depthCm = 0,
              .tts = 0,
              .stopOrNdl = TdcSample::ndl(99),
              .setpoint = 130,
              .gasIndex = 0,
              .gasSetBits = 0});
    for (int i = 1; i < records; ++i) {
        const double f = double(i) / records;
        TdcSample s{.depthCm = depthAt(f)};
        if (i % 30 == 0)
            s.temp = 240 - int(60 * f);
        if (i % 10 == 0)
            s.sensor = std::array<std::uint8_t, 4>{0x07, 1, std::uint8_t(128 + i % 5), 0x30};
        if (f > 0.65 && i % 60 == 0) {
            s.stopDepthCm = 300 * (1 + int((1 - f) * 10));
            s.tts = int((1 - f) * 60);
            s.stopOrNdl = TdcSample::stopTime(2);
        }
        b.sample(s);
    }
    return b.diveFile().bytes();
}

QByteArray inflatableBody(QByteArray sealed)
{
    sealed.chop(4);
    scrambleDiveBody(sealed);
    return sealed;
}

void loadAgainstInflate(benchmark::State &state, const QByteArray &file, const QString &name)
{
    DiveLoadResult probe;
    if (!LoadDiveRecordFromBytes(file, probe, name)) {
        state.SkipWithError("the dive does not load");
        return;
    }
    const double samples = probe.dive.Segment.size() - 2;
    const QByteArray body = inflatableBody(file);
    // Loads and inflates take turns: each starts from the caches the other left, as the inflate inside
    // a load does, and a busier or quieter spell of the machine weighs on both.
    Clock::duration loading{};
    Clock::duration inflating{};
    for (auto _ : state) {
        const auto start = Clock::now();
        DiveLoadResult result;
        LoadDiveRecordFromBytes(file, result, name);
        benchmark::DoNotOptimize(result.dive.Segment.data());
        const auto loaded = Clock::now();
        benchmark::DoNotOptimize(Deflate::decompress(body));
        loading += loaded - start;
        inflating += Clock::now() - loaded;
    }
    const auto perIteration = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
    };
    const double inflateMs = perIteration(inflating);
    const double loadMs = perIteration(loading);

    state.counters["samples"] = samples;
    state.counters["file_kB"] = file.size() / 1024.0;
    // Of the loads alone: the iteration's own time includes the inflate.
    state.counters["samples_per_s"] = samples / (loadMs / 1000);
    state.counters["load_ms"] = loadMs;
    state.counters["inflate_ms"] = inflateMs;
    state.counters["x_inflate"] = loadMs / inflateMs;
}

const QString kX1Name = QStringLiteral("00004711_001_12-Mar-2024.nrdive");
const QString kTdcName = QStringLiteral("18030022_005_12-Mar-2024.nrdive");

void BM_LoadX1TwoHoursAt1s(benchmark::State &state)
{
    static const QByteArray file = x1Dive(2, 2 * 3600);
    loadAgainstInflate(state, file, kX1Name);
}

void BM_LoadX1TenHoursAtQuarterSecond(benchmark::State &state)
{
    static const QByteArray file = x1Dive(0, 10 * 3600 * 4);
    loadAgainstInflate(state, file, kX1Name);
}

void BM_LoadTdcThreeHoursAt1s(benchmark::State &state)
{
    static const QByteArray file = tdcDive(1, 3 * 3600);
    loadAgainstInflate(state, file, kTdcName);
}

} // namespace

BENCHMARK(BM_LoadX1TwoHoursAt1s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LoadX1TenHoursAtQuarterSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LoadTdcThreeHoursAt1s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_MAIN();
