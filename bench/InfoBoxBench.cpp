// The information box for a 10-hour dive at 0.25 s samples (144,000 samples), against one pass that
// reads every sample's depth in the same run: the box reads a handful of samples and the graph's
// geometry, so its time is a small fraction of that pass (goal: under 1 ms in absolute terms).
#include "DiveSeries.h"
#include "GraphLayout.h"
#include "InfoBox.h"
#include "LongDive.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void infoBox(benchmark::State &state, bool temperatureLayer)
{
    const TSWDive dive = makeDive(10.0, 1);
    GraphInput in;
    in.SWDive = &dive;
    in.X1SamplePeriodx4 = 1;
    in.Base_Units = 10;
    in.max_pp = maxPartialPressure(dive);
    in.font = QFont(QStringLiteral("Arial"));
    in.font.setPixelSize(12);
    // The temperature line makes the geometry find the extremes of every sample's temperature.
    in.DrawLayerDetails[glWaterTemp].Selected = temperatureLayer;
    const QSize size(1600, 900);
    const GraphLayout g = computeGraphLayout(in, size);

    using Clock = std::chrono::steady_clock;
    Clock::duration boxes{};
    Clock::duration scans{};
    int x = g.Gl + 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        InfoData info;
        BuildInfoData(in, size, QPoint(x, (g.Gt + g.Gb) / 2), info);
        benchmark::DoNotOptimize(info.Lines.data());
        const auto built = Clock::now();
        float deepest = 0;
        for (const TDiveSeg &seg : dive.Segment)
            deepest = std::max(deepest, seg.Depth);
        benchmark::DoNotOptimize(deepest);
        boxes += built - start;
        scans += Clock::now() - built;
        x = x + 7 < g.Gr ? x + 7 : g.Gl + 1; // the pointer moves along the graph
    }
    const auto us = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / double(state.iterations());
    };
    state.counters["box_us"] = us(boxes);
    state.counters["scan_us"] = us(scans);
    state.counters["ratio"] = us(boxes) / us(scans);
    state.SetLabel(std::to_string(dive.Info.SegCount) + " samples");
}

} // namespace

BENCHMARK_CAPTURE(infoBox, tenHours025s, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(infoBox, tenHours025s_temperature, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
