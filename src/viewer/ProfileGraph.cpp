/*
 * Paints the profile graph layer by layer, each step reading the geometry in m_g and recording in
 * it what it drew for the caller. Sample columns are built once per dive and geometry and kept in
 * GraphColumnData under a key, taken from the view's cache when there is one or from the painter's
 * own copy. Most lines are drawn only over the samples near the painter's clip, through the
 * per-column summaries that summarizeColumns prepares. The ceiling and its hatched area use every
 * column wherever the view is.
 */
#include "ProfileGraph.h"

#include "ColumnPolyline.h"
#include "FastDrawing.h"
#include "ProfileGraphPainter.h"
#include "Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The painter's state is saved and restored, so the pens, fonts, brushes and background modes set
// while painting do not reach the caller.
GraphLayout PaintProfileGraph(QPainter &painter, QSize size, const GraphInput &input)
{
    painter.save();
    GraphLayout layout = ProfileGraphPainter(painter, size, input).paint();
    painter.restore();
    return layout;
}

ProfileGraphCache::ProfileGraphCache() : m_data(std::make_unique<GraphColumnData>()) {}

ProfileGraphCache::~ProfileGraphCache() = default;

// Resetting the whole struct also empties the keys, so the next paint rebuilds the columns and
// summaries.
void ProfileGraphCache::clear()
{
    *m_data = GraphColumnData();
}

// m_d is the cache's data when the input has a cache, otherwise m_own; m_own is declared before
// m_d, so it exists when m_d binds to it.
ProfileGraphPainter::ProfileGraphPainter(QPainter &painter, QSize size, const GraphInput &input)
    : m_p(painter), m_size(size), m_in(input), m_dive(input.SWDive), m_g(computeGraphLayout(input, size)),
      m_fm(input.font), m_d(input.cache ? *input.cache->m_data : m_own)
{
    const QRect all(QPoint(0, 0), size);
    // Without a clip the whole graph counts as visible; a clip is cut down to the graph's size.
    m_clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect().intersected(all) : all;
    // The row of every possible cell reading, reading / 100 * M pixels above Gb; with M = 100, a
    // reading of 150 lands on Gb - 150.
    for (int reading = 0; reading < 256; ++reading)
        m_cellRows[std::size_t(reading)] = m_g.Gb - int(roundHalfEven(reading * 0.01 * m_g.M));
}

void ProfileGraphPainter::setPen(const QColor &c, int width, Qt::PenStyle style, Qt::PenCapStyle cap)
{
    QPen pen(c, width, style, cap, Qt::BevelJoin);
    m_p.setPen(pen);
}

void ProfileGraphPainter::text(QPainter &painter, int x, int y, const QString &s) const
{
    painter.setBackground(m_brush);
    painter.drawText(QPoint(x, y + m_fm.ascent()), s);
}

// The spacing is the span divided by the number of labels left; with a span of 300, count 40 and
// gap 16: 300/40 = 7, 300/20 = 15, 300/13 = 23, so n = 3.
int ProfileGraphPainter::thinning(int count, int gap) const
{
    const int span = m_g.Gb - m_g.Gt;
    int n = 1;
    while (span / std::max(1, count / n) < gap && count / n > 1)
        ++n;
    return n;
}

int ProfileGraphPainter::firstVisibleSample(int from) const
{
    if (m_g.u <= 0)
        return from;
    // Four pixels of margin, plus one sample more, so the segment coming in from outside the clip
    // is drawn; with clip left 100, Gl 20 and u 2.5 this gives floor(76 / 2.5) - 1 = 29.
    const int i = int(std::floor((m_clip.left() - 4 - m_g.Gl) / m_g.u)) - 1;
    return std::max(from, i);
}

int ProfileGraphPainter::lastVisibleSample(int to) const
{
    if (m_g.u <= 0)
        return to;
    // The same margins to the right; the result stays between 0 and to.
    const double i = std::ceil((m_clip.right() + 4 - m_g.Gl) / m_g.u) + 1;
    return i > to ? to : std::max(0, int(i));
}

// The steps run in drawing order, so each later layer covers the earlier ones.
GraphLayout ProfileGraphPainter::paint()
{
    m_p.setFont(m_in.font);
    m_p.setRenderHint(QPainter::Antialiasing, false);
    m_p.setBackgroundMode(Qt::OpaqueMode);
    if (!m_dive) {
        drawNotLoaded();
        return m_g;
    }
    m_p.fillRect(QRect(QPoint(5, 5), QPoint(m_size.width() - 6, m_size.height() - 6)), color(glBackGround));
    if (!m_g.hasData)
        return m_g;
    // The columns depend on the samples and the geometry; any change of the dive, its sample
    // storage, the sample count, the origin or the scales makes them stale.
    const std::vector<double> columnsKey = {double(reinterpret_cast<std::uintptr_t>(m_dive)),
                                            double(reinterpret_cast<std::uintptr_t>(m_dive->Segment.data())),
                                            double(m_dive->Segment.size()),
                                            double(m_g.SegCount),
                                            double(m_g.Gl),
                                            double(m_g.Gt),
                                            m_g.u,
                                            m_g.v};
    if (columnsKey != m_d.columnsKey) {
        // The whole struct is reset, so the ceiling and the summaries built on the old columns go
        // with them.
        m_d = GraphColumnData();
        m_d.columns.build(m_g, 1, m_g.SegCount - 1);
        m_d.columnsKey = columnsKey;
    }
    // Sets the visible range and summaries that the drawing steps below read.
    summarizeColumns();

    drawDepthGrid();
    drawPressureGrid();
    drawTimeGrid();
    drawGasMarks();
    drawRateBars();
    drawDeco();
    // Partial pressures take the place of the temperature line; the two are never drawn together.
    if (m_g.ppActive)
        drawPressures();
    else if (on(glWaterTemp))
        drawTemperature();
    drawSeaSurface();
    if (on(glText))
        drawTexts();
    if (on(glBookmark))
        drawBookmarks();
    if (on(glDiveLine))
        drawProfile();
    if (m_in.NewBookmark)
        drawNewBookmarkMarker();
    if (m_in.PanelInfoVisible)
        drawInfoMarker();
    return m_g;
}

void ProfileGraphPainter::drawNotLoaded()
{
    m_p.setPen(Qt::black);
    m_p.setBackgroundMode(Qt::TransparentMode);
    text(10, 10, QStringLiteral("Unable to locate file, or load data from:"));
    text(10, 10 + int(roundHalfEven(m_g.th * 1.5)), m_in.DiveFile);
}

void ProfileGraphPainter::drawDepthGrid()
{
    const int Gl = m_g.Gl, Gr = m_g.Gr, Gt = m_g.Gt, Gb = m_g.Gb;
    std::vector<QLine> lines;
    if (on(glDepthGrid)) {
        setPen(color(glDepthGrid), 1, Qt::DotLine);
        // A line every s * v pixels from Gt down to the last row at or above Gb.
        for (int k = 0;; ++k) {
            const int y = Gt + int(roundHalfEven(k * m_g.s * m_g.v));
            if (y > Gb)
                break;
            addGridLine(lines, {Gl, y, Gr, y});
        }
    } else if (on(glATAGrid)) {
        // The ATA grid draws a line at Gt, then lines offset by A in steps of Base_Units * v; a
        // step of zero or less draws only the top line instead of looping forever. Lines within 2
        // pixels of Gt are left out, where the top line already lies.
        m_g.ataGridDrawn = true;
        setPen(color(glATAGrid), 1, Qt::DotLine);
        addGridLine(lines, {Gl, Gt, Gr, Gt});
        const double step = m_in.Base_Units * m_g.v;
        for (int k = 0; step > 0; ++k) {
            const int y = m_g.A + Gt + int(roundHalfEven(k * step));
            if (y > Gb)
                break;
            if (y > Gt + 2)
                addGridLine(lines, {Gl, y, Gr, y});
        }
    }
    drawGridLines(m_p, lines, m_clip);
}

void ProfileGraphPainter::addGridLine(std::vector<QLine> &lines, QLine line) const
{
    // A line that ends on the clip's edge still meets the clip grown by one pixel.
    const QRect box = QRect(line.p1(), line.p2()).normalized();
    if (box.intersects(m_clip.adjusted(-1, -1, 1, 1)))
        lines.push_back(line);
}

void ProfileGraphPainter::drawPressureGrid()
{
    if (!m_g.ppActive || !on(glPpGrid))
        return;
    setPen(color(glPpGrid), 1, Qt::DashDotDotLine);
    std::vector<QLine> lines;
    // One line every 0.1 of partial pressure, but only every nth one, so that at least a text
    // height plus 4 pixels separates the drawn lines. The loop stops one text height below Gt.
    const int n = thinning(int(roundHalfEven(m_in.max_pp / 0.1)), m_g.th + 4);
    for (int j = 1;; ++j) {
        const int y = m_g.ppY(j * 0.1);
        if (y < m_g.Gt + m_g.th)
            break;
        if (j % n == 0)
            addGridLine(lines, {m_g.Gl, y, m_g.Gr, y});
    }
    // The bottom edge is drawn here only when the depth grid does not draw it already.
    if (!on(glDepthGrid))
        addGridLine(lines, {m_g.Gl, m_g.Gb, m_g.Gr, m_g.Gb});
    drawGridLines(m_p, lines, m_clip);
}

void ProfileGraphPainter::drawTimeGrid()
{
    if (!on(glPpGrid) && !on(glDepthGrid) && !on(glATAGrid))
        return;
    // A line every T samples; every x is recorded in timeGridX, even those out of view.
    const double tick = m_g.u * m_g.T;
    setPen(color(glDepthGrid), 1, Qt::DotLine);
    std::vector<QLine> lines;
    for (int k = 0;; ++k) {
        const int x = m_g.Gl + int(roundHalfEven(k * tick));
        if (x > m_g.Gr)
            break;
        m_g.timeGridX.push_back(x);
        if (columnVisible(x))
            addGridLine(lines, {x, m_g.Gt, x, m_g.Gb});
    }
    drawGridLines(m_p, lines, m_clip);
    // Dives longer than 5 minutes get only the main lines.
    if (m_g.SegCount / m_g.SegsPerMin > 5)
        return;
    // Short dives: a line every 15 seconds, solid on the minute.
    for (int k = 0;; ++k) {
        const int x = m_g.Gl + int(roundHalfEven(k * tick / 20));
        if (x > m_g.Gr)
            break;
        // k = 0, 4, 8 are solid, odd k dotted, and k = 2, 6 dash-dotted.
        const Qt::PenStyle style = k % 4 == 0 ? Qt::SolidLine : (k % 2 == 1 ? Qt::DotLine : Qt::DashDotLine);
        setPen(color(glDepthGrid), 1, style);
        m_g.timeGridX.push_back(x);
        if (columnVisible(x))
            m_p.drawLine(x, m_g.Gt, x, m_g.Gb);
    }
}

void ProfileGraphPainter::drawGasMarks()
{
    // Gauge dives get no gas marks.
    if (!on(glGasMix) || m_g.gauge)
        return;
    setPen(color(glGasMix), 1);
    const int top = m_g.Gt - m_g.th - 2;
    m_p.drawLine(m_g.Gl, top, m_g.Gl, m_g.Gt);
    // Mix 0 is marked by the line at Gl drawn above; the changes begin at index 1, and indices
    // outside the samples are skipped.
    for (std::size_t k = 1; k < m_in.Mixes.size(); ++k) {
        const int i = m_in.Mixes[k];
        if (i < 0 || i >= m_g.SegCount)
            continue;
        const int x = m_g.x(i);
        const int bottom = on(glDiveLine) ? m_g.y(seg(i).Depth) : m_g.Gt;
        m_p.drawLine(x, top, x, bottom);
        ++m_g.gasMarkCount;
    }
}

void ProfileGraphPainter::drawRateBars()
{
    if (m_d.rateBars.empty())
        return;
    const QColor c = color(glAscDecRate);
    // Moves each channel n tenths of the way to white, in integer steps; a red of 55 moves by 200
    // / 10 = 20 per tenth, so shade(8) has a red of 215. The shades run from lightest to the full
    // color as the level rises from 0 to 3.
    auto shade = [&c](int n) {
        return QColor(c.red() + n * ((255 - c.red()) / 10), c.green() + n * ((255 - c.green()) / 10),
                      c.blue() + n * ((255 - c.blue()) / 10));
    };
    const QColor shades[4] = {shade(8), shade(5), shade(2), c};
    // Bars of width 2 centred on their sample's x, as a pen of width 2 draws them.
    ::drawRateBars(m_p, m_d.rateBars, shades, m_clip);
}

void ProfileGraphPainter::drawDeco()
{
    if (!on(glDeco))
        return;
    const bool feet = m_dive->Info.Units_Imperial == 1;
    const int spm = m_g.SegsPerMin;
    if (on(glTimeToSurf)) {
        setPen(color(glTimeToSurf), 1, Qt::DotLine);
        QFont rotated = m_in.font;
        rotated.setWeight(QFont::Normal);
        for (int i = m_g.T; i <= m_g.SegCount - 1; i += m_g.T) {
            const TDiveSeg &sg = seg(i);
            // A first stop of 10 ft, or 3 m, or shallower gets no time-to-surface line.
            if (sg.FirstStopDepth <= (feet ? 10 : 3))
                continue;
            const int x = m_g.x(i);
            const int y = m_g.y(sg.FirstStopDepth);
            // TTS minutes times samples per minute, added to the sample, give the x where the
            // diver surfaces; the line runs from there on Gt down to the stop.
            const int xs = m_g.Gl + int(roundHalfEven((i + double(sg.TTS) * spm) * m_g.u));
            m_p.drawLine(xs, m_g.Gt, x, y);
            if (on(glText)) {
                m_p.save();
                m_p.setFont(rotated);
                m_p.setBackgroundMode(Qt::TransparentMode);
                m_p.translate(x + sg.TTS / 10, y - 15);
                m_p.rotate(-30);
                m_p.drawText(QPoint(0, m_fm.ascent()), QString::number(sg.TTS) + QStringLiteral(" min"));
                m_p.restore();
            }
        }
    }

    setPen(color(glDeco), 2);
    ColumnPolyline line;
    ColumnPolyline polygon;
    bool polygonStarted = false;
    const int Gt = m_g.Gt;
    auto stop = [this](int i) {
        return seg(i).FirstStopDepth;
    };
    auto yOf = [this](float c) {
        return m_g.y(c);
    };
    // One sample of the ceiling rule: surfacing points return the pen to Gt, a stop starts a new run.
    auto step = [&](int x, float c) {
        // The line goes back to Gt only once when the ceiling clears, not at every surfaced
        // sample.
        if (c <= 0) {
            if (line.pen().y() > Gt) {
                line.lineTo({x, Gt});
                if (polygonStarted)
                    polygon.lineTo({x, Gt});
            }
            return;
        }
        // Leaving the surface starts a new run of the line. The polygon only starts once; later it
        // is carried along Gt, so it stays a single run.
        if (line.pen().y() == Gt) {
            line.moveTo({x, Gt});
            if (polygonStarted) {
                polygon.lineTo({x, Gt});
            } else {
                polygon.moveTo({x, Gt});
                polygonStarted = true;
            }
        }
        const QPoint p(x, yOf(c));
        line.lineTo(p);
        polygon.lineTo(p);
    };
    line.moveTo({m_g.Gl, Gt});
    const auto [begin, end] = m_d.columns.span(1, m_g.SegCount - 1);
    // The ceiling and its area span the whole dive, not just the part in view.
    const std::vector<ColumnSummary> &whole = m_allVisible ? m_d.summary[sfStop] : ceiling();
    for (auto col = begin; col != end; ++col) {
        const ColumnSummary &sum = whole[std::size_t(col - begin)];
        // A column all at the surface needs only its first sample to end a run.
        if (sum.vmax <= 0) {
            step(col->x, stop(col->first)); // the rest of the column stays on Gt
        } else if (sum.vmin > 0 && yOf(sum.vmin) > Gt) {
            // Below the surface all through: only the first sample may start a run.
            step(col->x, stop(col->first));
            lineThroughColumn(line, col->x, sum);
            lineThroughColumn(polygon, col->x, sum);
        } else {
            for (int i = col->first; i <= col->last; ++i)
                step(col->x, stop(i));
        }
    }
    // Only the part near the clip is drawn, with 2 pixels to spare.
    line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2, &m_d.scratch);
    m_g.ceilingDrawn = polygonStarted;
    const auto &runs = polygon.runs();
    // The area is hatched only without the time-to-surface lines. The white brush and m_brush that
    // follow make later opaque texts sit on white.
    if (!runs.empty() && !on(glTimeToSurf)) {
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(QBrush(color(glDeco), Qt::DiagCrossPattern));
        m_p.setBackgroundMode(Qt::TransparentMode);
        m_p.drawPolygon(runs.front().data(), int(runs.front().size()), Qt::WindingFill);
        m_p.setBackgroundMode(Qt::OpaqueMode);
        m_p.setBrush(Qt::white);
        m_brush = Qt::white;
        m_g.ceilingHatched = true;
    }
}

const std::vector<ColumnSummary> &ProfileGraphPainter::ceiling()
{
    // Built once for the current columns; a new column key resets ceilingMade with the rest of the
    // data.
    if (!m_d.ceilingMade) {
        auto stop = [this](int i) {
            return seg(i).FirstStopDepth;
        };
        auto yOf = [this](float c) {
            return m_g.y(c);
        };
        const double perPixel = rawPerPixel(m_g.v);
        const auto [begin, end] = m_d.columns.span(1, m_g.SegCount - 1);
        m_d.ceiling.clear();
        m_d.ceiling.reserve(std::size_t(end - begin));
        for (auto col = begin; col != end; ++col)
            m_d.ceiling.push_back(summarizeColumn(col->first, col->last, stop, yOf, perPixel));
        m_d.ceilingMade = true;
    }
    return m_d.ceiling;
}

void ProfileGraphPainter::drawTemperature()
{
    // Recorded as drawn even when there are no samples to draw.
    m_g.temperatureDrawn = true;
    setPen(color(glWaterTemp), 2);
    // Fewer than three samples leave nothing between the surface brackets.
    if (m_g.SegCount - 2 < 1)
        return;
    ColumnPolyline line;
    const int first = m_visibleFrom;
    // The line comes in from the sample before the first visible one, or from Gl at sample 1's
    // temperature.
    line.moveTo(first > 1 ? QPoint(m_g.x(first - 1), tempY(seg(first - 1).WaterTemp))
                          : QPoint(m_g.Gl, tempY(seg(1).WaterTemp)));
    for (auto c = m_visible.first; c != m_visible.second; ++c)
        lineThroughColumn(line, c->x, summary(sfTemp, c));
    line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2, &m_d.scratch);
}

void ProfileGraphPainter::drawSeaSurface()
{
    if (!on(glScenery))
        return;
    setPen(color(glScenery), 2);
    // A nonzero waveSeed gives the same waves on every paint; without one the waves change each
    // time.
    QRandomGenerator random = m_in.waveSeed ? QRandomGenerator(m_in.waveSeed)
                                            : QRandomGenerator(QRandomGenerator::global()->generate());
    std::vector<QLine> lines;
    lines.reserve(std::size_t(std::max(0, m_clip.width() + 16)));
    int o = 0;
    // A random walk of the wave offset, kept between -2 and 2: at either end it steps back by one,
    // e.g. o = 2 becomes 1.
    for (int x = m_g.Gl - 4; x <= m_g.Gr + 3; ++x) {
        if (o == -2)
            ++o;
        else if (o == 2)
            --o;
        else
            o += (random.bounded(20) % 2 == 0) ? 1 : -1;
        if (columnVisible(x))
            lines.emplace_back(x - 1, m_g.Gt, x, m_g.Gt + o);
    }
    drawShortLinesFast(m_p, lines);
}

void ProfileGraphPainter::drawProfile()
{
    if (m_dive->PBailSwap) {
        // The list ends at a group of 255 or more, and in any case after its 32 pairs.
        for (const TBailSwapPair &pair : *m_dive->PBailSwap) {
            // A group of kBailSwapEnd or more ends the list; pairs with indices outside the
            // samples are skipped.
            if (pair.group >= kBailSwapEnd)
                break;
            if (pair.index < 0 || pair.index >= m_g.SegCount)
                continue;
            const QPoint pt = profilePoint(pair.index);
            const int x = pt.x(), y = pt.y();
            m_g.bailMarks.push_back(pt);
            setPen(Qt::red, 2);
            m_p.drawLine(x - 6, y - 6, x + 6, y + 6);
            m_p.drawLine(x - 6, y + 6, x + 6, y - 6);
            setPen(color(glText), 1);
            m_p.drawLine(x, y, x + 25, y + 12);
            static const char *const labels[] = {"Main", "Bail 1", "Bail 2"};
            // Only groups 0 to 2 have a label.
            if (pair.group >= 0 && pair.group <= 2)
                text(x + 27, y + 10, QString::fromLatin1(labels[pair.group]));
        }
    }
    setPen(color(glDiveLine), 2);
    ColumnPolyline line;
    const int first = m_visibleFrom;
    // The line comes in from the sample before the first visible one, or from the surface at Gl.
    line.moveTo(first > 1 ? profilePoint(first - 1) : QPoint(m_g.Gl, m_g.Gt));
    for (auto c = m_visible.first; c != m_visible.second; ++c)
        lineThroughColumn(line, c->x, summary(sfDepth, c));
    line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2, &m_d.scratch);
}
