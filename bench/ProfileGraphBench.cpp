/*
 * Times PaintProfileGraph drawing synthetic two- and ten-hour dives into a fixed 1600x900 image,
 * unzoomed and at the largest zoom, with and without a cache kept between paints. Each case builds
 * its GraphInput once, and every iteration then paints the visible window of the full-size graph
 * into the same image.
 */
#include "DiveSeries.h"
#include "LongDive.h"
#include "ProfileGraph.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// repaint: the view keeps its cache from one paint to the next, as the dive window does while the
// pointer moves; otherwise every paint starts afresh, as the first paint of a view does.
void paintGraph(benchmark::State &state, double hours, int periodx4, int zoom, bool repaint)
{
    // Indexed by zoom, which must be 0 to 6: zoom 6 scales 1600x900 by 5 to 8000x4500.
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
    // Centres the view in the full graph: at zoom 6 the offset is (3200, 1800), and at zoom 0 it
    // is (0, 0).
    const QPoint scrolled((full.width() - view.width()) / 2, (full.height() - view.height()) / 2);
    QImage image(view, QImage::Format_RGB32);
    ProfileGraphCache cache;
    // The cache sits outside the loop, so the repaint cases reuse what earlier iterations stored.
    in.cache = repaint ? &cache : nullptr;
    for (auto _ : state) {
        QPainter painter(&image);
        // Graph point scrolled lands on the image origin, and the clip, given in graph
        // coordinates, keeps painting to the part in view.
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

BENCHMARK_CAPTURE(paintGraph, twoHours1s_zoom0, 2.0, 4, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, twoHours1s_zoom6, 2.0, 4, 6, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, tenHours025s_zoom0, 10.0, 1, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, tenHours025s_zoom6, 10.0, 1, 6, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, tenHours025s_zoom0_repaint, 10.0, 1, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintGraph, tenHours025s_zoom6_repaint, 10.0, 1, 6, true)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before the application object exists, so Qt picks the offscreen platform and needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
