#include "DiveSeries.h"
#include "ProfileGraph.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A dive with everything the graph can show: deco, gases, PO2 cells, temperature, a wavy profile.
TSWDive makeDive(double hours, int periodx4)
{
    const int count = int(hours * 3600 * 4 / periodx4);
    TSWDive dive;
    dive.Info.DecoModel = 4;
    dive.Info.Elevation = 1013;
    dive.Segment.push_back(surfaceBracket());
    for (int i = 0; i < count; ++i) {
        const double f = double(i) / count;
        TDiveSeg seg;
        seg.Depth = float(60 * std::min({1.0, f * 10, (1 - f) * 3}) + 2 * std::sin(i * 0.01));
        const bool deep = f < 0.5;
        seg.FO2 = deep ? 0.18f : 0.5f;
        seg.FHe = deep ? 0.45f : 0.0f;
        seg.FN2 = 1 - seg.FO2 - seg.FHe;
        seg.SP = -1;
        const double ambient = 1 + seg.Depth / 10;
        seg.ppO2 = float(ambient * seg.FO2);
        seg.ppN2 = float(ambient * seg.FN2);
        seg.ppHe = float(ambient * seg.FHe);
        seg.FirstStopDepth = f > 0.3 ? float(3 * std::ceil(15 * (1 - f) / 3)) : 0.0f;
        seg.TTS = f > 0.3 ? int(100 * (1 - f)) : 0;
        seg.WaterTemp = float(150 + 50 * std::cos(f * 3));
        dive.Segment.push_back(seg);
        dive.Info.MaxDepth = std::max(dive.Info.MaxDepth, seg.Depth);
    }
    dive.Segment.push_back(surfaceBracket());
    dive.Info.SegCount = int(dive.Segment.size());
    dive.PO2Array.assign(dive.Segment.size(), TPO2Array{0x77, 120, 125, 118});
    TBailSwap bail;
    bail[0] = {1, count / 3};
    bail[1] = {0, count / 2};
    dive.PBailSwap = bail;
    return dive;
}

void paintGraph(benchmark::State &state, double hours, int periodx4, int zoom)
{
    static const double factors[] = {1, 1.25, 1.5, 2, 3, 4, 5};
    const TSWDive dive = makeDive(hours, periodx4);
    GraphInput in;
    in.SWDive = &dive;
    in.X1SamplePeriodx4 = periodx4;
    in.max_pp = maxPartialPressure(dive);
    in.Base_Units = 10;
    in.Mixes = buildMixes(dive, periodx4, 10).Mixes;
    in.font = QFont(QStringLiteral("Arial"));
    in.font.setPixelSize(12);
    in.ZoomLevel = zoom;
    for (auto &layer : in.DrawLayerDetails)
        layer.Selected = true;
    for (int b = 0; b < 20; ++b)
        in.BookMarks.push_back({int(hours * 3600 * b / 20), b % 4, QStringLiteral("bookmark")});

    // A zoomed graph is larger than the window; the scroll box paints the part in view.
    const QSize view(1600, 900);
    const QSize full(int(std::lround(view.width() * factors[zoom])),
                     int(std::lround(view.height() * factors[zoom])));
    const QPoint scrolled((full.width() - view.width()) / 2, (full.height() - view.height()) / 2);
    QImage image(view, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.translate(-scrolled);
        painter.setClipRect(QRect(scrolled, view));
        benchmark::DoNotOptimize(PaintProfileGraph(painter, full, in));
    }
    state.SetLabel(QStringLiteral("%1 samples, %2x%3")
                       .arg(dive.Info.SegCount)
                       .arg(full.width())
                       .arg(full.height())
                       .toStdString());
}

} // namespace

BENCHMARK_CAPTURE(paintGraph, twoHours1s_zoom0, 2.0, 4, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, twoHours1s_zoom6, 2.0, 4, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, tenHours025s_zoom0, 10.0, 1, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, tenHours025s_zoom6, 10.0, 1, 6)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
