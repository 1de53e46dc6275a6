/*
 * Checks the profile graph painter and its fast drawing helpers. PaintProfileGraph takes a
 * GraphInput built from a dive and returns a GraphLayout with the scale, the label positions and
 * flags for what was drawn; tests read both the layout and pixels of the image. The helper tests
 * draw the same thing twice, once with plain QPainter calls and once with the helper, through the
 * scroll offsets and clips in kViews, and require identical images. The numeric tests hold column
 * scanning, ascent rates, the float third and pixel rounding to simple references bit for bit. A
 * cache test repaints through one ProfileGraphCache and compares each step with an uncached paint.
 */
#include "ProfileGraph.h"
#include "AscentRates.h"
#include "ColumnPolyline.h"
#include "ColumnScan.h"
#include "DiveSeries.h"
#include "DiveTableBuilder.h"
#include "FastDrawing.h"
#include "FloatThird.h"
#include "RateBarColumn.h"
#include "Rounding.h"
#include "SampleColumns.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The default image size. Pixel positions checked below come from the layout, not from these
// numbers.
const QSize kSize(800, 500);

// Base units are 33 for imperial dives and 10 otherwise. Mixes are built with the same period and
// units, and the wave seed is fixed, so two paints of the same input draw the same pixels.
GraphInput inputFor(const TSWDive &dive, int periodx4 = 4)
{
    GraphInput in;
    in.SWDive = &dive;
    in.X1SamplePeriodx4 = periodx4;
    in.max_pp = maxPartialPressure(dive);
    in.Base_Units = dive.Info.Units_Imperial == 1 ? 33 : 10;
    in.Mixes = buildMixes(dive, periodx4, in.Base_Units).Mixes;
    in.font = QFont(QStringLiteral("Arial"));
    in.font.setPixelSize(12);
    in.waveSeed = 7;
    return in;
}

// Clears every layer first, so only the listed layers are drawn.
void setOnly(GraphInput &in, std::initializer_list<int> layers)
{
    for (auto &layer : in.DrawLayerDetails)
        layer.Selected = false;
    for (int layer : layers)
        in.DrawLayerDetails[layer].Selected = true;
}

// The painter is ended before the image is copied out, so all of its drawing is in the copy.
GraphLayout paint(const GraphInput &in, QImage *out = nullptr, QSize size = kSize)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    GraphLayout layout = PaintProfileGraph(painter, size, in);
    painter.end();
    if (out)
        *out = image;
    return layout;
}

// One sample a second.
TSWDive flatDive(float depth, double minutes = 30)
{
    // One row per second: a 30-minute dive gives 1800 rows.
    std::vector<DiveRow> rows(std::size_t(minutes * 60));
    for (auto &row : rows)
        row.depth = depth;
    return DiveTableBuilder().rows(rows).build();
}

// The expected scales are 20 m to 21, 30 to 30 and 30.2 to 33 in metres, and 50 to 70 and 71 to 80
// in feet. The last depth label must show the scale and be centred on the bottom edge Gb.
TEST(ProfileGraph, DepthScaleRoundsUpToWholeSteps)
{
    struct Case
    {
        float maxDepth;
        bool feet;
        double scale;
    } cases[] = {
        {20.0f, false, 21}, {30.0f, false, 30}, {30.2f, false, 33}, {50.0f, true, 70}, {71.0f, true, 80}};
    for (const Case &c : cases) {
        std::vector<DiveRow> rows(100, DiveRow{c.maxDepth});
        DiveTableBuilder builder;
        if (c.feet)
            builder.feet();
        const TSWDive dive = builder.rows(rows).build();
        const GraphLayout g = paint(inputFor(dive));
        EXPECT_EQ(g.D, c.scale) << c.maxDepth;
        // The last depth label sits on the bottom edge of the graph.
        ASSERT_FALSE(g.depthLabels.empty());
        EXPECT_EQ(g.depthLabels.back().text, QString::number(int(c.scale)));
        EXPECT_EQ(g.depthLabels.back().pos.y(), g.Gb - g.th / 2);
    }
}

TEST(ProfileGraph, ShortDivesGetALabelEveryMinute)
{
    // A 4-minute dive gets a label every minute from 0 to 5, the last on the right edge Gr. A
    // 6-minute dive gets labels every 5 minutes, 0 to 10.
    const TSWDive four = DiveTableBuilder().shape(4, 4, 10).build();
    const GraphLayout g4 = paint(inputFor(four));
    QStringList labels;
    for (const GraphLabel &label : g4.timeLabels)
        labels << label.text;
    EXPECT_EQ(labels, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_EQ(g4.timeLabels.back().pos.x(), g4.Gr);
    // Grid every 15 seconds: 20 steps across the 5-minute axis.
    EXPECT_GE(g4.timeGridX.size(), 21u);

    const TSWDive six = DiveTableBuilder().shape(6, 4, 10).build();
    const GraphLayout g6 = paint(inputFor(six));
    labels.clear();
    for (const GraphLabel &label : g6.timeLabels)
        labels << label.text;
    EXPECT_EQ(labels, QStringList({QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("10")}));
    EXPECT_EQ(g6.timeLabels.back().pos.x(), g6.Gr);
}

// A flat 12 m dive is drawn on a 21 m scale. Sample 200's point must be black at Gt + round(12 *
// (Gb - Gt) / 21), and the pixel 6 rows lower white, so the line stays thin.
TEST(ProfileGraph, ProfileLinePassesThroughTheSamplesPixel)
{
    const TSWDive dive = flatDive(12.0f);
    GraphInput in = inputFor(dive);
    setOnly(in, {glDiveLine});
    QImage image;
    const GraphLayout g = paint(in, &image);
    const int i = 200;
    const QPoint p(g.x(i), g.y(12.0));
    EXPECT_EQ(p.y(), g.Gt + int(std::lround(12.0 * (g.Gb - g.Gt) / 21.0)));
    EXPECT_EQ(image.pixelColor(p), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(p.x(), p.y() + 6), QColor(Qt::white));
}

// In gauge mode (model 0), partial pressures, gas names and gas marks are left out and temperature
// is drawn. The same dive under model 4 draws pressures, names its one gas "Air", and no longer
// draws temperature because pressure layers are selected.
TEST(ProfileGraph, GaugeModeDrawsNoPressuresNorGasNames)
{
    const TSWDive dive = DiveTableBuilder().shape(40, 4, 25).decoModel(0).build();
    GraphInput in = inputFor(dive);
    setOnly(in,
            {glDiveLine, glInspiredO2, glInspiredN2, glPpGrid, glText, glGasMix, glWaterTemp, glDepthGrid});
    const GraphLayout g = paint(in);
    EXPECT_FALSE(g.ppLinesDrawn);
    EXPECT_TRUE(g.gasNames.empty());
    EXPECT_EQ(g.gasMarkCount, 0);
    EXPECT_TRUE(g.temperatureDrawn);

    GraphInput deco = in;
    TSWDive decoDive = dive;
    decoDive.Info.DecoModel = 4;
    deco.SWDive = &decoDive;
    const GraphLayout d = paint(deco);
    EXPECT_TRUE(d.ppLinesDrawn);
    EXPECT_FALSE(d.temperatureDrawn);
    ASSERT_EQ(d.gasNames.size(), 1u);
    EXPECT_EQ(d.gasNames[0].text, QStringLiteral("Air"));
}

// Selecting any one of the four pressure layers turns the temperature line off.
TEST(ProfileGraph, TemperatureLineOnlyWithoutPressureLayers)
{
    const TSWDive dive = DiveTableBuilder().shape(40, 4, 25).build();
    GraphInput in = inputFor(dive);
    setOnly(in, {glDiveLine, glWaterTemp, glText});
    EXPECT_TRUE(paint(in).temperatureDrawn);
    for (int pp : {glInspiredO2, glInspiredN2, glInspiredHe, glPO2Cells}) {
        GraphInput with = in;
        with.DrawLayerDetails[pp].Selected = true;
        EXPECT_FALSE(paint(with).temperatureDrawn) << pp;
    }
}

// A max_pp of zero, outside gauge mode, draws neither pressure lines nor the right-hand labels.
TEST(ProfileGraph, ZeroMaxPressureOutsideGaugeModeDrawsNoPressures)
{
    const TSWDive dive = DiveTableBuilder().shape(40, 4, 25).build();
    GraphInput in = inputFor(dive);
    in.max_pp = 0;
    setOnly(in, {glDiveLine, glInspiredO2, glPpGrid, glText});
    const GraphLayout g = paint(in);
    EXPECT_FALSE(g.ppLinesDrawn);
    EXPECT_TRUE(g.rightLabels.empty());
}

// The same input is painted twice. Only the time-to-surface layer differs, so any deco-coloured
// pixel in the plain image would mean fill where the hatch should be.
TEST(ProfileGraph, CeilingIsHatchedUnlessTimeToSurfaceIsOn)
{
    const TSWDive dive = DiveTableBuilder().shape(60, 4, 40).build();
    GraphInput in = inputFor(dive);
    setOnly(in, {glDeco});
    QImage hatched;
    const GraphLayout g = paint(in, &hatched);
    EXPECT_TRUE(g.ceilingDrawn);
    EXPECT_TRUE(g.ceilingHatched);

    in.DrawLayerDetails[glTimeToSurf].Selected = true;
    QImage plain;
    const GraphLayout t = paint(in, &plain);
    EXPECT_TRUE(t.ceilingDrawn);
    EXPECT_FALSE(t.ceilingHatched);

    // Inside the area between the ceiling and the surface, the hatch leaves deco-coloured pixels.
    const int i = int(dive.Segment.size() * 0.8);
    const int x = g.x(i);
    const QColor deco = layerColor(in.DrawLayerDetails, glDeco);
    int hatchPixels = 0, plainPixels = 0;
    for (int y = g.Gt + 3; y < g.y(6.0) - 3; ++y) {
        for (int dx = 0; dx < 8; ++dx) {
            hatchPixels += hatched.pixelColor(x + dx, y) == deco;
            plainPixels += plain.pixelColor(x + dx, y) == deco;
        }
    }
    EXPECT_GT(hatchPixels, 0);
    EXPECT_EQ(plainPixels, 0);
}

TEST(ProfileGraph, BookmarksOnTheBracketsAreNotDrawn)
{
    // Bookmarks on the first two and the last sample are dropped. Only those at sample 2 and
    // last-1 get anchors, at their samples' x.
    const TSWDive dive = flatDive(10.0f, 3);
    GraphInput in = inputFor(dive);
    setOnly(in, {glDiveLine, glBookmark});
    const int last = dive.Info.SegCount - 1;
    for (int sample : {0, 1, 2, last - 1, last})
        in.BookMarks.push_back({sample, 1, QStringLiteral("mark")});
    const GraphLayout g = paint(in);
    ASSERT_EQ(g.bookmarkAnchors.size(), 2u);
    EXPECT_EQ(g.bookmarkAnchors[0].x(), g.x(2));
    EXPECT_EQ(g.bookmarkAnchors[1].x(), g.x(last - 1));
}

TEST(ProfileGraph, BookmarkTextReadsWellOnItsFlag)
{
    // For every flag colour, readableTextOn must give a text colour with a contrast ratio of at
    // least 4.5.
    for (const QColor &flag : {QColor(255, 255, 0), QColor(0, 0, 128), QColor(128, 128, 128),
                               QColor(255, 0, 0), QColor(0, 160, 0), QColor(Qt::white), QColor(Qt::black)})
        EXPECT_GE(contrastRatio(readableTextOn(flag), flag), 4.5) << flag.name().toStdString();

    // The text on the default yellow flag is drawn in that readable colour, not the text layer's grey.
    const TSWDive dive = flatDive(10.0f, 3);
    GraphInput in = inputFor(dive);
    setOnly(in, {glBookmark, glText});
    in.BookMarks.push_back({90, 3, QStringLiteral("WWWWWWWW")});
    QImage image;
    const GraphLayout g = paint(in, &image);
    ASSERT_EQ(g.bookmarkAnchors.size(), 1u);
    const QPoint anchor = g.bookmarkAnchors[0];
    const QColor flag = layerColor(in.DrawLayerDetails, glBookmark);
    int readable = 0;
    // Counts pixels in a box below and right of the anchor that contrast with the flag by at least
    // 4.5. More than 20 of them means the label text was drawn in a readable colour.
    for (int y = anchor.y() + 12; y < anchor.y() + 40; ++y)
        for (int x = anchor.x() + 12; x < anchor.x() + 80; ++x)
            if (contrastRatio(image.pixelColor(x, y), flag) >= 4.5)
                ++readable;
    EXPECT_GT(readable, 20);
}

// The fitted mask goes into both nibbles of the flags byte. The first and last samples keep empty
// entries. One fitted cell (0x1) is not drawn; two (0x3) or three (0x7) are.
TEST(ProfileGraph, AsingleFittedPO2CellIsNotDrawn)
{
    TSWDive dive = DiveTableBuilder().shape(20, 4, 20).build();
    GraphInput in = inputFor(dive);
    setOnly(in, {glDiveLine, glPO2Cells});
    // withFlags rewrites dive.PO2Array and repaints, relying on in.SWDive pointing at this dive.
    auto withFlags = [&](std::uint8_t fitted) {
        dive.PO2Array.assign(dive.Segment.size(), TPO2Array{});
        for (std::size_t i = 1; i + 1 < dive.Segment.size(); ++i)
            dive.PO2Array[i] = {std::uint8_t(fitted | (fitted << 4)), 120, 118, 121};
        return paint(in).po2CellsDrawn;
    };
    EXPECT_FALSE(withFlags(0x1));
    EXPECT_TRUE(withFlags(0x3));
    EXPECT_TRUE(withFlags(0x7));
}

TEST(ProfileGraph, BailOutListWithoutEndStopsAfterItsPairs)
{
    TSWDive dive = flatDive(15.0f, 20);
    TBailSwap list;
    // Entry k has group k % 3 and index 10 + 5k. Entry 3 points outside the dive and is skipped.
    for (std::size_t k = 0; k < list.size(); ++k)
        list[k] = {int(k % 3), int(10 + 5 * k)};
    list[3].index = 100000; // outside the dive: skipped
    dive.PBailSwap = list;
    GraphInput in = inputFor(dive);
    setOnly(in, {glDiveLine});
    const GraphLayout g = paint(in);
    // With no end marker, 31 marks are drawn. With the end marker at entry 5, only entries 0 to 4
    // minus the skipped entry 3 remain: 4 marks.
    EXPECT_EQ(g.bailMarks.size(), 31u);

    list[5].group = kBailSwapEnd;
    dive.PBailSwap = list;
    EXPECT_EQ(paint(in).bailMarks.size(), 4u);
}

// With no dive, hasData is false, and the message must leave ink in the band from (10, 10) that is
// one text height tall and runs to x = 200.
TEST(ProfileGraph, NothingLoadedShowsTheMessageOnly)
{
    GraphInput in;
    in.font = QFont(QStringLiteral("Arial"));
    in.font.setPixelSize(12);
    in.DiveFile = QStringLiteral("/x/dive.nrdive");
    QImage image;
    const GraphLayout g = paint(in, &image);
    EXPECT_FALSE(g.hasData);
    bool inked = false;
    for (int y = 10; y < 10 + g.th && !inked; ++y)
        for (int x = 10; x < 200 && !inked; ++x)
            inked = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
}

// Every layer at degenerate sizes, 0 x 0 included, must return. Nothing is asserted beyond the
// call finishing.
TEST(ProfileGraph, AnyTinySizeTerminates)
{
    const TSWDive dive = DiveTableBuilder().shape(600, 1, 80).build();
    GraphInput in = inputFor(dive, 1);
    for (auto &layer : in.DrawLayerDetails)
        layer.Selected = true;
    for (QSize size : {QSize(0, 0), QSize(60, 60), QSize(90, 70), QSize(120, 40)})
        paint(in, nullptr, size);
}

// Two hours at one sample a second: a wavy bottom, a ceiling on the way up, a cooling temperature.
TSWDive wavyDive(float bottom, double phase)
{
    // 7200 rows at one a second make two hours. The first 70% waves 4 m around the bottom, and the
    // rest rises in a straight line that meets the bottom at f = 0.7 and the surface at f = 1.
    std::vector<DiveRow> rows(7200);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double f = double(i) / double(rows.size());
        DiveRow &row = rows[i];
        row.depth = float(f < 0.7 ? bottom + 4 * std::sin(f * 80 + phase) : bottom * (1 - f) / 0.3);
        // The ceiling falls in 3 m steps, from 21 just after f = 0.6 to 3 just before f = 0.95.
        // TTS is set only while there is a ceiling, and helium appears after row 3000.
        row.ceiling = f > 0.6 && f < 0.95 ? float(3 * (1 + int((0.95 - f) * 20))) : 0;
        row.tts = row.ceiling > 0 ? int((1 - f) * 60) : 0;
        row.temp = float(240 - 60 * f);
        row.fhe = i > 3000 ? 0.2f : 0;
    }
    return DiveTableBuilder().rows(rows).build();
}

// The clip is set before painting, so only the part of the graph inside it reaches the image.
QImage paintClipped(const GraphInput &in, QSize size, QRect clip)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(clip);
    PaintProfileGraph(painter, size, in);
    painter.end();
    return image;
}

// A view keeps one cache across its repaints while the pointer moves, it scrolls, its layers or size
// change or another dive is loaded: every repaint draws what a fresh paint of the same input draws.
TEST(ProfileGraph, RepaintThroughTheCacheDrawsWhatAFreshPaintDraws)
{
    const TSWDive first = wavyDive(40, 0);
    const TSWDive second = wavyDive(25, 1);
    struct Step
    {
        const TSWDive *dive;
        std::initializer_list<int> layers;
        QSize size;
        QRect clip;
    };
    // Three times the default size, 2400 x 1500, stands for a zoomed view. The clip at (800, 500)
    // is its middle third.
    const QSize zoomed(kSize * 3);
    const QRect all(QPoint(0, 0), zoomed);
    const std::initializer_list<int> plain = {glDiveLine, glDeco,   glDepthGrid,
                                              glText,     glGasMix, glAscDecRate};
    const std::initializer_list<int> pressures = {glDiveLine, glInspiredO2, glInspiredN2, glInspiredHe,
                                                  glPpGrid,   glText,       glAscDecRate};
    const std::initializer_list<int> temperature = {glDiveLine, glDeco, glWaterTemp, glATAGrid, glTimeToSurf};
    const Step steps[] = {
        {&first, plain, kSize, QRect(QPoint(0, 0), kSize)},
        {&first, plain, kSize, QRect(QPoint(0, 0), kSize)},     // the pointer moved: nothing changed
        {&first, plain, kSize, QRect(300, 0, 40, 500)},         // the information marker's strip
        {&first, pressures, kSize, QRect(QPoint(0, 0), kSize)}, // other layers
        {&first, temperature, kSize, QRect(QPoint(0, 0), kSize)},
        {&first, plain, zoomed, QRect(800, 500, 800, 500)},  // zoomed in, the middle in view
        {&first, plain, zoomed, QRect(1000, 500, 800, 500)}, // scrolled
        {&first, plain, zoomed, all},
        {&second, plain, zoomed, all}, // another dive
        {&second, pressures, kSize, QRect(QPoint(0, 0), kSize)},
    };
    // One cache serves every step, so each step repaints over what the previous step left in it,
    // as a view would.
    ProfileGraphCache cache;
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const Step &step = steps[k];
        GraphInput in = inputFor(*step.dive);
        setOnly(in, step.layers);
        // The uncached paint comes first. The same input is then painted through the cache and
        // must match it exactly.
        const QImage fresh = paintClipped(in, step.size, step.clip);
        in.cache = &cache;
        EXPECT_TRUE(paintClipped(in, step.size, step.clip) == fresh) << "step " << k;
    }
}

TEST(ColumnPolyline, DrawsTheSamePixelsAsTheFullPath)
{
    // A fixed seed keeps the walk the same on every run. Each step moves -10 to +10, clamped to
    // 5..395.
    QRandomGenerator random(42);
    std::vector<QPoint> points;
    int y = 200;
    for (int i = 0; i < 20000; ++i) {
        y = std::clamp(y + int(random.bounded(21)) - 10, 5, 395);
        // 37 points share each column, so x runs from 10 to about 550 and each column holds a tall
        // run of points.
        points.emplace_back(10 + i / 37, y);
    }
    for (int width : {1, 2}) {
        QImage full(600, 400, QImage::Format_RGB32), reduced(600, 400, QImage::Format_RGB32);
        full.fill(Qt::white);
        reduced.fill(Qt::white);
        const QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
        {
            QPainter p(&full);
            p.setPen(pen);
            drawPolylineFast(p, points.data(), int(points.size()));
        }
        ColumnPolyline line;
        line.moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            line.lineTo(points[i]);
        {
            QPainter p(&reduced);
            p.setPen(pen);
            // The reduced line is drawn for columns 0 to 600, the whole image.
            line.draw(p, 0, 600);
        }
        // Every column keeps its inked span.
        int worst = 0;
        for (int xx = 0; xx < 600; ++xx) {
            // Returns the first and last non-white rows of column xx, or -1 for both when the
            // column is blank.
            auto span = [&](const QImage &image) {
                int top = -1, bottom = -1;
                for (int yy = 0; yy < 400; ++yy) {
                    if (image.pixel(xx, yy) != QColor(Qt::white).rgb()) {
                        if (top < 0)
                            top = yy;
                        bottom = yy;
                    }
                }
                return std::make_pair(top, bottom);
            };
            const auto a = span(full), b = span(reduced);
            worst = std::max({worst, std::abs(a.first - b.first), std::abs(a.second - b.second)});
        }
        // A hairline may lose the end pixel of a turn, nothing more.
        EXPECT_LE(worst, 1) << "pen width " << width;
    }
}

// A painter on an image as the dive window's view paints: moved by the scroll position, clipped, and
// in the state the graph leaves it in (an opaque background, a wide pen), which changes how Qt draws
// some lines.
struct ViewCase
{
    // The graph coordinate that appears at the image's top-left corner.
    QPoint scrolled;
    QRect clip; // in the graph's coordinates; empty: no clip
};

// The cases are the whole device, a clip equal to it, a view scrolled far in with a matching clip,
// and a small clip with a negative scroll.
const ViewCase kViews[] = {
    {{0, 0}, {}},
    {{0, 0}, QRect(0, 0, 400, 300)},
    {{437, 211}, QRect(437, 211, 400, 300)}, // scrolled far into the graph
    {{-3, -5}, QRect(100, 50, 123, 77)},
};

// The painter is translated by the negative scroll and left with an opaque background and a 2 px
// pen. The draw callback must set up everything it depends on.
template<class Draw> QImage paintView(const ViewCase &view, Draw draw)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setPen(QPen(Qt::black, 2));
    p.translate(-view.scrolled);
    if (!view.clip.isEmpty())
        p.setClipRect(view.clip);
    draw(p);
    return image;
}

TEST(GridLines, DrawWhatOneLineAtATimeDraws)
{
    struct Case
    {
        Qt::PenStyle style;
        Qt::BGMode background;
        bool across;
    };
    // Dotted and dashed styles with opaque and transparent backgrounds, across and down, plus one
    // solid style for comparison.
    const Case cases[] = {
        {Qt::DotLine, Qt::OpaqueMode, true},        {Qt::DotLine, Qt::OpaqueMode, false},
        {Qt::DashDotDotLine, Qt::OpaqueMode, true}, {Qt::DashDotLine, Qt::TransparentMode, false},
        {Qt::DashLine, Qt::TransparentMode, true},  {Qt::SolidLine, Qt::OpaqueMode, false},
    };
    for (const Case &c : cases) {
        // Lines that begin before the device and lines that begin on it.
        for (const int start : {-29, 5}) {
            for (const ViewCase &view : kViews) {
                std::vector<QLine> lines;
                for (int k = 0; k < 9; ++k) {
                    const int at = 13 + 37 * k;
                    lines.push_back(c.across ? QLine(start, at, 1217, at) : QLine(at, start, at, 1103));
                }
                auto setUp = [&c](QPainter &p) {
                    p.setPen(QPen(QColor(192, 192, 192), 1, c.style, Qt::RoundCap, Qt::BevelJoin));
                    p.setBackground(QColor(250, 240, 230));
                    p.setBackgroundMode(c.background);
                };
                const QImage expected = paintView(view, [&](QPainter &p) {
                    setUp(p);
                    for (const QLine &line : lines)
                        p.drawLine(line);
                });
                const QImage drawn = paintView(view, [&](QPainter &p) {
                    setUp(p);
                    // drawGridLines receives the clip if there is one, otherwise the 400 x 300
                    // window at the scroll position, in graph coordinates.
                    const QRect visible =
                        view.clip.isEmpty() ? QRect(view.scrolled, QSize(400, 300)) : view.clip;
                    drawGridLines(p, lines, visible);
                });
                EXPECT_TRUE(drawn == expected)
                    << "style " << c.style << " across " << c.across << " start " << start << " view at "
                    << view.scrolled.x() << "," << view.scrolled.y();
            }
        }
    }
}

// A wide polyline swept from one hairline on scratch room draws what the four shifted hairlines
// draw: lines of one point a column and of many, steep and flat, well inside the view and running
// out of it, clipped by a rectangle or a region. The room is left clear for the next line.
TEST(WideLines, SweptFromOneHairlineDrawWhatFourDraw)
{
    QRandomGenerator random(17);
    // One scratch serves all rounds, so leftovers from one line would show up in the next
    // comparison.
    PolylineScratch scratch;
    for (int round = 0; round < 40; ++round) {
        std::vector<QPoint> points;
        int y = 120 + int(random.bounded(100)) - 50;
        // Every fourth round uses large steps (up to ±20 per point) for steep lines. Every fifth
        // starts at x = 420, mostly off the view. Odd rounds allow y down to 560, past the
        // device's bottom.
        const int step = round % 4 == 0 ? 41 : 9;
        const int left = round % 5 == 0 ? 420 : 30;
        for (int x = left; x < left + 330; ++x) {
            // One to four points per column, so some columns hold one point and some several.
            for (int k = int(random.bounded(4)); k >= 0; --k) {
                y = std::clamp(y + int(random.bounded(step)) - step / 2, 20, round % 2 ? 560 : 270);
                points.emplace_back(x, y);
            }
            // Every third round may skip up to two columns, leaving gaps in x.
            x += round % 3 == 0 ? int(random.bounded(3)) : 0;
        }
        for (const ViewCase &view : kViews) {
            for (const bool useRegion : {false, true}) {
                auto draw = [&](QPainter &p, PolylineScratch *room) {
                    if (useRegion)
                        p.setClipRegion(QRegion(0, 0, 200, 120) + QRegion(150, 100, 400, 90));
                    p.setPen(QPen(QColor(20, 90, 160), 2));
                    drawPolylineFast(p, points.data(), int(points.size()), room);
                };
                // The reference is drawPolylineFast without scratch.
                const QImage expected = paintView(view, [&](QPainter &p) { draw(p, nullptr); });
                const QImage drawn = paintView(view, [&](QPainter &p) { draw(p, &scratch); });
                EXPECT_TRUE(drawn == expected) << "round " << round << " view at " << view.scrolled.x() << ","
                                               << view.scrolled.y() << " region " << useRegion;
                // After each draw the hairline scratch, if allocated, must be all zero again.
                if (!scratch.hairline.isNull()) {
                    QImage clear(scratch.hairline.size(), scratch.hairline.format());
                    clear.fill(0);
                    ASSERT_TRUE(scratch.hairline == clear) << "round " << round;
                }
            }
        }
    }
}

// Copies go where drawImage would put them, clipped by a rectangle or a region of several, and an
// image with partly transparent pixels is blended as drawImage blends it.
TEST(Copies, DrawWhatDrawImageDraws)
{
    // A 23 x 7 stamp, transparent except for a red pixel in every second column at row x % 7. The
    // faint copy adds one half-transparent blue pixel, so blending is checked as well as
    // placement.
    QImage stamp(23, 7, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    for (int x = 0; x < stamp.width(); x += 2)
        stamp.setPixel(x, x % stamp.height(), qRgb(200, 30, 40));
    QImage faint = stamp;
    faint.setPixel(1, 1, qPremultiply(qRgba(0, 0, 255, 128)));
    // Places include ones partly off the device, past its far corner, and the far-scrolled view's
    // origin.
    const std::vector<QPoint> places = {{-5, -3}, {30, 40}, {390, 290}, {437, 211}, {600, 350}, {120, 80}};
    const QRegion region = QRegion(0, 0, 130, 90) + QRegion(420, 200, 50, 30);
    for (const QImage &image : {stamp, faint}) {
        for (const ViewCase &view : kViews) {
            for (const bool useRegion : {false, true}) {
                auto draw = [&](QPainter &p, bool copies) {
                    if (useRegion)
                        p.setClipRegion(region);
                    if (copies)
                        drawCopies(p, image, places);
                    else
                        for (const QPoint &at : places)
                            p.drawImage(at, image);
                };
                const QImage expected = paintView(view, [&](QPainter &p) { draw(p, false); });
                const QImage drawn = paintView(view, [&](QPainter &p) { draw(p, true); });
                EXPECT_TRUE(drawn == expected)
                    << "view at " << view.scrolled.x() << "," << view.scrolled.y() << " region " << useRegion;
            }
        }
    }
}

TEST(ShortLines, DrawWhatTheyDrawOneByOne)
{
    // A wave along the top, as the sea surface is drawn, plus lines of no length, long lines and lines
    // over the device's edges.
    QRandomGenerator random(11);
    std::vector<QLine> lines;
    for (int x = -20; x < 1300; ++x) {
        // y cycles through 40, 137, 234 and 331 with x % 4. For negative x the remainder is
        // negative (x = -1 gives y = -57), so some segments start above the device.
        const int y = 40 + 97 * (x % 4);
        // Each segment joins x-1 to x and ends up to 2 px higher or lower.
        lines.emplace_back(x - 1, y, x, y + int(random.bounded(5)) - 2);
    }
    // A zero-length line, an ordinary long one, and one wholly outside the device's top-left
    // corner.
    lines.emplace_back(100, 100, 100, 100);
    lines.emplace_back(50, 20, 90, 70);
    lines.emplace_back(-5, -3, -4, -1);
    for (int width : {2, 1}) {
        for (const ViewCase &view : kViews) {
            auto draw = [&](bool shortLines) {
                return paintView(view, [&](QPainter &p) {
                    p.setPen(QPen(QColor(0, 0, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
                    if (shortLines)
                        drawShortLinesFast(p, lines);
                    else
                        drawLinesFast(p, lines.data(), int(lines.size()));
                });
            };
            // The reference is drawLinesFast over all lines at once, not a line-by-line loop.
            EXPECT_TRUE(draw(true) == draw(false))
                << "width " << width << " view at " << view.scrolled.x() << "," << view.scrolled.y();
        }
    }
}

// Labels (a line to the place and an opaque number beside it) packed so that each covers part of
// the last, running off the device, on both kinds of image, through rectangle and region clips; and
// with a faint pen, whose pixels depend on what lies under them, partly a band of another colour.
TEST(Repeated, DrawWhatDrawingAtEachPlaceDraws)
{
    std::vector<QPoint> places;
    // Places step 3 px to the right, with y cycling through 7 * i mod 320. Each label overlaps the
    // previous ones, and the first ones start off the device.
    for (int i = 0; i < 150; ++i)
        places.emplace_back(-20 + i * 3, 10 + (i * 7) % 320);
    const QRegion region = QRegion(0, 0, 130, 90) + QRegion(300, 150, 60, 40);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    const int ascent = QFontMetrics(font).ascent();
    // A 25 px diagonal to the place, plus the digit 2 drawn so its top sits 30 px up and 30 px
    // left of the place.
    const auto label = [&](QPainter &p, QPoint at) {
        p.drawLine(at.x() - 25, at.y() - 25, at.x(), at.y());
        p.drawText(QPoint(at.x() - 30, at.y() - 30 + ascent), QStringLiteral("2"));
    };
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        // The second pen has alpha 100. Its pixels blend with what lies below, so the order of
        // overlapping labels matters.
        for (const QColor &pen : {QColor(Qt::darkBlue), QColor(0, 0, 255, 100)}) {
            for (const ViewCase &view : kViews) {
                for (const bool useRegion : {false, true}) {
                    auto paint = [&](bool repeated) {
                        QImage image(400, 300, format);
                        image.fill(Qt::white);
                        QPainter p(&image);
                        p.translate(-view.scrolled);
                        // The clip rectangle is always set, from the view's clip or from the
                        // window at the scroll position.
                        p.setClipRect(view.clip.isEmpty() ? QRect(view.scrolled, image.size()) : view.clip);
                        // setClipRegion replaces the rectangle by default, so the region alone
                        // clips in these cases.
                        if (useRegion)
                            p.setClipRegion(region);
                        // A band of another colour under some labels, so the blended pen shows
                        // whether it lands on white or on the band.
                        p.fillRect(QRect(-50, 100, 600, 80), QColor(150, 200, 150)); // under some labels
                        p.setFont(font);
                        p.setPen(QPen(pen, 1));
                        p.setBackgroundMode(Qt::OpaqueMode);
                        p.setBackground(QColor(255, 255, 230));
                        if (repeated) {
                            drawRepeated(p, places, label);
                        } else {
                            for (const QPoint &at : places)
                                label(p, at);
                        }
                        return image;
                    };
                    EXPECT_TRUE(paint(true) == paint(false))
                        << "format " << format << " alpha " << pen.alpha() << " view at " << view.scrolled.x()
                        << "," << view.scrolled.y() << " region " << useRegion;
                }
            }
        }
    }
}

TEST(RateBars, DrawWhatFilledRectanglesDraw)
{
    QRandomGenerator random(5);
    std::vector<RateBar> bars;
    // Columns advance by 1 or, one time in three, by 2, so some columns touch and some leave a
    // gap.
    for (int x = 20; x < 1300; x += 1 + int(random.bounded(3) == 0)) {
        // A column's bars, from the top, apart or touching; some a single pixel high.
        int y = 100 + int(random.bounded(60));
        for (int n = int(random.bounded(4)); n > 0; --n) {
            // A height of 0 still fills one row, because the reference fills bottom - top + 1
            // rows.
            const int height = int(random.bounded(3)) == 0 ? 0 : int(random.bounded(40));
            bars.push_back({x, y, y + height, int(random.bounded(4))});
            // Each bar starts 1 to 3 rows below the last one ends, so bars in a column never
            // overlap.
            y += height + 1 + int(random.bounded(3));
        }
    }
    const QColor shades[4] = {QColor(204, 229, 204), QColor(127, 191, 127), QColor(51, 153, 51),
                              QColor(0, 128, 0)};
    for (const ViewCase &view : kViews) {
        const QImage expected = paintView(view, [&](QPainter &p) {
            // Each bar is a 2 px wide fill from x-1 to x, top to bottom inclusive, in its level's
            // shade.
            for (const RateBar &bar : bars)
                p.fillRect(bar.x - 1, bar.top, 2, bar.bottom - bar.top + 1, shades[bar.level]);
        });
        // drawRateBars receives the clip if there is one, otherwise the window at the scroll
        // position.
        const QRect visible = view.clip.isEmpty() ? QRect(view.scrolled, QSize(400, 300)) : view.clip;
        const QImage drawn = paintView(view, [&](QPainter &p) { drawRateBars(p, bars, shades, visible); });
        EXPECT_TRUE(drawn == expected) << "view at " << view.scrolled.x() << "," << view.scrolled.y();
    }
}

} // namespace

// Columns are found by jumping from one to the next: every sample still lands in the column of its own
// pixel, ties of the rounding included.
TEST(SampleColumns, EverySampleIsInTheColumnOfItsPixel)
{
    // The spacings run from several pixels per sample down to a thousand samples per pixel,
    // including thirds where rounding ties come up.
    for (const double u : {0.5, 0.25, 1.0 / 3, 1.0, 2.7, 0.0137, 0.001}) {
        GraphLayout g;
        g.Gl = 37;
        g.u = u;
        SampleColumns columns;
        // Samples 1 to 20001 must fall into columns in order, with no gap. The next column starts
        // one past the last sample of the one before, and coverage must end at 20002.
        columns.build(g, 1, 20001);
        const auto [begin, end] = columns.span(1, 20001);
        int next = 1;
        for (auto c = begin; c != end; ++c) {
            ASSERT_EQ(c->first, next) << u;
            ASSERT_LE(c->first, c->last) << u;
            if (c != begin) {
                // Column x positions must strictly increase.
                EXPECT_GT(c->x, (c - 1)->x) << u;
            }
            for (int i = c->first; i <= c->last; ++i)
                ASSERT_EQ(g.x(i), c->x) << u << " sample " << i;
            next = c->last + 1;
        }
        EXPECT_EQ(next, 20002) << u;
    }
}

// A column's summary takes the turns of a line through every sample: its first and last pixels, and
// the two extreme pixels in the order their first samples come. Columns of few values make ties,
// flat columns and extremes met again later.
TEST(SampleColumns, SummaryTakesTheTurnsOfTheLineThroughEverySample)
{
    QRandomGenerator random(11);
    std::vector<float> values(200);
    auto value = [&values](int i) {
        return values[std::size_t(i)];
    };
    for (int round = 0; round < 20000; ++round) {
        // Runs of 1 to 60 values on 1 to 12 levels 0.37 apart. Few levels give repeated extremes
        // and flat columns.
        const int count = 1 + int(random.bounded(60));
        const int levels = 1 + int(random.bounded(12));
        const double scale = 0.5 + random.generateDouble() * 8; // pixels per unit
        for (int i = 0; i < count; ++i)
            values[std::size_t(i)] = float(int(random.bounded(levels)) * 0.37);
        auto toY = [scale](float v) {
            return pixelRound(v * scale);
        };
        // Worked example: pixel rows 5, 2, 8, 2 give yFirst 5 and yLast 2. The minimum 2 first
        // appears at index 1 and the maximum 8 at index 2, so yA is 2 and yB is 8.
        const ColumnSummary s = summarizeColumn(0, count - 1, value, toY, rawPerPixel(scale));

        int yMin = toY(values[0]), yMax = yMin;
        for (int i = 0; i < count; ++i) {
            yMin = std::min(yMin, toY(values[std::size_t(i)]));
            yMax = std::max(yMax, toY(values[std::size_t(i)]));
        }
        int firstMin = -1, firstMax = -1;
        // Walking backwards leaves the earliest index of each extreme. When min and max are equal,
        // both indices match and yA = yB.
        for (int i = count - 1; i >= 0; --i) {
            if (toY(values[std::size_t(i)]) == yMin)
                firstMin = i;
            if (toY(values[std::size_t(i)]) == yMax)
                firstMax = i;
        }
        ASSERT_EQ(s.yFirst, toY(values[0])) << round;
        ASSERT_EQ(s.yLast, toY(values[std::size_t(count - 1)])) << round;
        ASSERT_EQ(s.yA, firstMin <= firstMax ? yMin : yMax) << round;
        ASSERT_EQ(s.yB, firstMin <= firstMax ? yMax : yMin) << round;
    }
}

// Every float of one binade (a third of x * 2^k is the third of x times 2^k), the edges of the range
// and random floats of every size, bit for bit against the division.
// The kept pieces against every bar drawn in sample order, row by row: the same shade on every row,
// top down, without overlaps, touching pieces of one shade joined. Trends, noise, signs changing,
// rates far beyond the graph, and baselines within, at the edges of and outside the graph.
TEST(RateBarColumn, KeepsWhatEveryBarDrawnInOrderShows)
{
    // Each scale gives a baseline row, the highest and lowest rows of the graph, pixels per unit
    // of rate, and the rate step between shade levels.
    const RateBarColumn::Scale scales[] = {
        {200, 41, 459, 7.5, 3.0}, {42, 41, 459, 0.8, 1.0}, {458, 41, 459, 12.0, 9.0},
        {470, 41, 459, 3.0, 3.0}, {20, 41, 459, 3.0, 3.0}, {300, 290, 310, 50.0, 0.5},
        {50, 60, 55, 3.0, 3.0},   {57, 60, 55, 3.0, 3.0},
    };
    QRandomGenerator random(11);
    for (const RateBarColumn::Scale &scale : scales) {
        // One column per scale serves all 300 rounds, so it must not carry anything from one add
        // to the next.
        RateBarColumn column(scale);
        for (int round = 0; round < 300; ++round) {
            const int count = 1 + int(random.bounded(120));
            std::vector<double> rates;
            double rate = (random.generateDouble() - 0.5) * 40;
            const double trend = round % 3 == 0 ? (random.generateDouble() - 0.5) : 0;
            for (int i = 0; i < count; ++i) {
                rate += trend + (round % 3 == 1 ? (random.generateDouble() - 0.5) * 8 : 0);
                // Every tenth round starts with ±1e12 at every seventh sample, far beyond the
                // graph. The next-to-last round in each ten puts zero at every fifth.
                rates.push_back(round % 10 == 9 && i % 7 == 0   ? (i % 2 ? 1e12 : -1e12)
                                : round % 10 == 8 && i % 5 == 0 ? 0.0
                                                                : rate);
            }
            // The row range runs two rows past the graph and the baseline at each end. Rows
            // without a bar stay -1.
            const int first = std::min(scale.highest, scale.baseline) - 2;
            const int last = std::max(scale.lowest, scale.baseline + 1) + 2;
            std::vector<int> want(std::size_t(last - first + 1), -1), got(want.size(), -1);
            // Each rate in order paints rows from the baseline (or the row below it for a positive
            // rate) to its clamped end row, so later rates overwrite earlier ones. With baseline
            // 200, 7.5 px per unit and step 3, a rate of 2 covers rows 201 to 215 at level 0, and
            // -4 covers rows 170 to 200 at level 1.
            for (double r : rates) {
                const int start = r > 0 ? scale.baseline + 1 : scale.baseline;
                const int y = std::clamp(
                    scale.baseline + int(roundHalfEven(std::clamp(r * scale.pixelsPerUnit, -1e9, 1e9))),
                    scale.highest, scale.lowest);
                for (int row = std::min(start, y); row <= std::max(start, y); ++row)
                    want[std::size_t(row - first)] =
                        std::min(3, int(std::trunc(std::abs(r) / scale.levelStep)));
            }
            std::vector<RateBar> bars;
            // Bars must come top down at x = 7 with no overlap. Touching bars must differ in
            // level, so same-shade pieces are merged.
            column.add(7, rates, bars);
            for (std::size_t k = 0; k < bars.size(); ++k) {
                const RateBar &bar = bars[k];
                ASSERT_EQ(bar.x, 7);
                ASSERT_LE(bar.top, bar.bottom);
                if (k > 0) {
                    ASSERT_GT(bar.top, bars[k - 1].bottom) << "round " << round;
                    ASSERT_FALSE(bar.top == bars[k - 1].bottom + 1 && bar.level == bars[k - 1].level)
                        << "round " << round;
                }
                for (int row = bar.top; row <= bar.bottom; ++row)
                    got[std::size_t(row - first)] = bar.level;
            }
            ASSERT_EQ(got, want) << "baseline " << scale.baseline << ", round " << round;
        }
    }
}

// Floats a line may meet: ordinary depths and pressures, both zeros, infinities, not-a-number (only
// the first of a run counts), the smallest subnormal and random bit patterns.
float awkwardFloat(QRandomGenerator &random)
{
    // These values are all the awkward cases: signed zeros, both infinities, a quiet NaN, the
    // smallest subnormal and the most negative finite float.
    constexpr float kSpecial[] = {0.0f,
                                  -0.0f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::max()};
    // One case in four picks a special value and one in four uses raw random bits. The other half
    // are ordinary values from -10 to 110.
    switch (random.bounded(4)) {
    case 0:
        return kSpecial[random.bounded(int(std::size(kSpecial)))];
    case 1:
        return std::bit_cast<float>(random.generate());
    default:
        return float(random.generateDouble() * 120 - 10);
    }
}

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN can equal itself.
bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every field's extremes and the cells' against comparing each sample in turn, as valueRange does,
// bit for bit: which of two zeros and whether a not-a-number is kept depend on the order.
TEST(ColumnScan, FindsWhatComparingEachSampleInTurnFinds)
{
    // Each entry points at one of the six float fields whose extremes the scan must report.
    constexpr std::array<float TDiveSeg::*, ColumnExtremes::fieldCount> fields = {
        &TDiveSeg::Depth, &TDiveSeg::FirstStopDepth, &TDiveSeg::WaterTemp,
        &TDiveSeg::ppO2,  &TDiveSeg::ppN2,           &TDiveSeg::ppHe};
    QRandomGenerator random(17);
    std::vector<TDiveSeg> seg(300);
    std::vector<TPO2Array> cells(seg.size());
    for (int round = 0; round < 400; ++round) {
        for (std::size_t i = 0; i < seg.size(); ++i) {
            TDiveSeg s;
            for (float TDiveSeg::*field : fields)
                s.*field = awkwardFloat(random);
            // InfHe gets awkward values too, so a scan that read past its fields would show up
            // here.
            s.InfHe = awkwardFloat(random); // a neighbour that must not count
            seg[i] = s;
            const std::uint32_t bits = random.generate();
            cells[i] = {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
                        std::uint8_t(bits >> 24)};
        }
        const int from = int(random.bounded(int(seg.size())));
        // to lies between from and the last sample, so a range may be one sample long.
        const int to = from + int(random.bounded(int(seg.size()) - from));
        // Odd rounds pass the pO2 cells and even rounds pass none, so the cell checks below only
        // run on odd rounds.
        const ColumnExtremes got = scanColumn(seg, round % 2 ? &cells : nullptr, from, to);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            float lo = seg[std::size_t(from)].*fields[f], hi = lo;
            for (int i = from + 1; i <= to; ++i) {
                const float v = seg[std::size_t(i)].*fields[f];
                // Because of plain < and >, a NaN in the first sample is kept and later ones are
                // ignored. Of 0.0 then -0.0, the first stays.
                if (v < lo)
                    lo = v;
                if (v > hi)
                    hi = v;
            }
            ASSERT_TRUE(sameBits(got.fields[f].first, lo) && sameBits(got.fields[f].second, hi))
                << "field " << f << ", round " << round;
        }
        if (round % 2 == 0)
            continue;
        // Byte 0 of each cell entry is a flag byte ANDed over the range. Bytes 1 to 3 are the
        // three cells, with their minimum and maximum taken.
        std::uint8_t flags = 0xFF;
        for (int c = 1; c <= 3; ++c) {
            std::uint8_t lo = 0xFF, hi = 0;
            for (int i = from; i <= to; ++i) {
                lo = std::min(lo, cells[std::size_t(i)][std::size_t(c)]);
                hi = std::max(hi, cells[std::size_t(i)][std::size_t(c)]);
                flags &= cells[std::size_t(i)][0];
            }
            ASSERT_EQ(got.cells[std::size_t(c - 1)], std::pair(lo, hi))
                << "cell " << c << ", round " << round;
        }
        ASSERT_EQ(got.flags, flags) << "round " << round;
    }
}

// Each rate against the division of the float sum, for runs of every length around the steps the rates
// are taken in and for the spacings of every sample period.
TEST(AscentRates, AreEachSamplesOwn)
{
    QRandomGenerator random(23);
    for (int r : {1, 2, 4, 10, 13, 40}) {
        for (std::size_t count = 0; count <= 13; ++count) {
            for (int round = 0; round < 50; ++round) {
                // The first 3r depths are the history the first rate looks back over. Counts of 0
                // to 13 cover runs shorter and longer than the helper's steps.
                std::vector<float> depths(std::size_t(3 * r) + count);
                for (float &d : depths)
                    d = round % 5 == 0 ? awkwardFloat(random) : float(random.generateDouble() * 60);
                // The -7 after the last rate catches any write past count.
                std::vector<double> rates(count + 1, -7.0);
                ascentRates(depths.data(), count, r, rates.data());
                for (std::size_t i = 0; i < count; ++i) {
                    const float *d = depths.data() + 3 * r + i;
                    // The three earlier depths are added as floats before the conversion to
                    // double. For r = 1, depths 10, 12 and 14 then 20 give 3 * (20 - 12) = 24.
                    const double want = 3 * (double(d[0]) - double(d[-3 * r] + d[-2 * r] + d[-r]) / 3.0);
                    const double got = rates[i];
                    // The bytes must match exactly, except that any NaN result is accepted when
                    // the reference is NaN too.
                    ASSERT_TRUE(std::memcmp(&want, &got, sizeof want) == 0 ||
                                (std::isnan(want) && std::isnan(got)))
                        << "r " << r << ", sample " << i << " of " << count << ": " << got << " for " << want;
                }
                ASSERT_EQ(rates[count], -7.0) << "written past the last rate";
            }
        }
    }
}

TEST(FloatThird, IsTheDivisionsResult)
{
    const auto same = [](float x) {
        const double want = double(x) / 3.0;
        const double got = thirdOf(x);
        return std::memcmp(&want, &got, sizeof want) == 0;
    };
    // All 2^23 floats in [1, 2). A third of x * 2^k is the third of x times 2^k, so this binade
    // stands for every normal exponent.
    for (std::uint32_t bits = 0x3F800000; bits < 0x40000000; ++bits)
        ASSERT_TRUE(same(std::bit_cast<float>(bits))) << std::bit_cast<float>(bits);
    for (float x :
         {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(),
          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 3.0f, -99.75f})
        EXPECT_TRUE(same(x)) << x;
    // For NaN only NaN-ness is checked, not the bits. NaNs are also skipped in the random loop
    // below.
    EXPECT_TRUE(std::isnan(thirdOf(std::numeric_limits<float>::quiet_NaN())));
    QRandomGenerator random(5);
    for (int i = 0; i < 100000; ++i) {
        const float x = std::bit_cast<float>(random.generate());
        if (!std::isnan(x)) {
            ASSERT_TRUE(same(x)) << x;
        }
    }
}

TEST(PixelRound, AgreesWithHalfEvenRounding)
{
    QRandomGenerator random(3);
    // The ties 0.5 → 0, 1.5 → 2 and 2.5 → 2 go to even. The list also has values just off a tie,
    // signed zero, values near the int32 limits, and 0.5 - 1e-16, which is just below a half in
    // double.
    for (double v : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999, -0.50001, 1e6 + 0.5, -3.0, 0.0, -0.0,
                     1e9 + 0.5, 1e9 + 1.5, 2147483646.5, 2147483645.5, -2147483647.5, 0.5 - 1e-16})
        EXPECT_EQ(pixelRound(v), roundHalfEven(v)) << v;
    for (int i = 0; i < 100000; ++i) {
        // Random values from -10000 to 10000, where exact ties are rare, check ordinary rounding.
        const double v = (random.generateDouble() - 0.5) * 20000;
        ASSERT_EQ(pixelRound(v), roundHalfEven(v)) << v;
    }
}
