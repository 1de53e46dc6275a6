#pragma once

#include "FastDrawing.h"
#include "GraphInput.h"
#include "GraphLayout.h"
#include "RateBarColumn.h"
#include "SampleColumns.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

#include <array>
#include <vector>

enum SummaryField { sfDepth, sfStop, sfTemp, sfO2, sfN2, sfHe, sfCell1, sfCell2, sfCell3, sfCount };

// What a paint works out from the samples, and the inputs it was worked out from: the columns and the
// whole dive's ceiling depend on the samples and the geometry, the rest also on the view and layers.
struct GraphColumnData
{
    std::vector<double> columnsKey;
    SampleColumns columns; // samples 1 .. SegCount - 1 by pixel column, shared by all lines
    std::vector<ColumnSummary> ceiling;
    bool ceilingMade = false;
    std::vector<double> summaryKey;
    // What each line needs of the visible columns.
    std::array<std::vector<ColumnSummary>, sfCount> summary;
    std::vector<std::uint8_t> cellsValid; // per visible column: bit c set when cell c reads throughout
    std::vector<RateBar> rateBars;
    PolylineScratch scratch; // room for the wide lines, kept from one paint to the next
};

// One paint of the profile graph, step by step; the steps are spread over a few source files.
class ProfileGraphPainter
{
public:
    ProfileGraphPainter(QPainter &painter, QSize size, const GraphInput &input);
    GraphLayout paint();

private:
    QColor color(int layer) const { return layerColor(m_in.DrawLayerDetails, layer); }
    bool on(int layer) const { return m_in.on(layer); }
    const TDiveSeg &seg(int i) const { return m_dive->Segment[std::size_t(i)]; }
    QPoint profilePoint(int i) const { return {m_g.x(i), m_g.y(seg(i).Depth)}; }
    // First and last sample whose x may touch the visible part.
    int firstVisibleSample(int from) const;
    int lastVisibleSample(int to) const;
    bool columnVisible(int x) const { return x >= m_clip.left() - 3 && x <= m_clip.right() + 3; }
    void setPen(const QColor &c, int width, Qt::PenStyle style = Qt::SolidLine,
                Qt::PenCapStyle cap = Qt::RoundCap);
    void text(int x, int y, const QString &s) { text(m_p, x, y, s); }
    void text(QPainter &painter, int x, int y, const QString &s) const;
    int textWidth(const QString &s) const { return m_fm.horizontalAdvance(s); }
    // The smallest n >= 1 leaving at least gap pixels between the labels of count steps.
    int thinning(int count, int gap) const;

    int tempY(float temp) const;
    int cellY(std::uint8_t reading) const { return m_cellRows[reading]; }
    // Bits 0-2: the PO2 cells fitted at sample 1, when more than one is.
    int fittedCells() const;
    // One pass over the visible samples, column by column, for every line drawn; taken from the
    // cache when an earlier paint made it for the same samples, geometry, view and layers.
    void summarizeColumns();
    RateBarColumn rateBarColumn() const;
    void summarizeRateBars(RateBarColumn &bars, const SampleColumns::Column &column, int from, int to);
    const ColumnSummary &summary(SummaryField field, const SampleColumns::Column *column) const
    {
        return m_d.summary[field][std::size_t(column - m_visible.first)];
    }
    // The ceiling of every column of the dive, wherever the view is.
    const std::vector<ColumnSummary> &ceiling();

    void drawNotLoaded();
    // Adds a grid line to those drawn together, unless it is out of view.
    void addGridLine(std::vector<QLine> &lines, QLine line) const;
    void drawDepthGrid();
    void drawPressureGrid();
    void drawTimeGrid();
    void drawGasMarks();
    void drawRateBars();
    void drawDeco();
    void drawPressures();
    void drawPO2Cells();
    void drawTemperature();
    void drawSeaSurface();
    void drawTexts();
    void drawDepthScale();
    void drawTimeScale();
    void drawRightScale();
    void drawGasNames();
    void drawBookmarks();
    void drawProfile();
    void drawNewBookmarkMarker();
    void drawInfoMarker();

    QPainter &m_p;
    QSize m_size;
    const GraphInput &m_in;
    const TSWDive *m_dive;
    GraphLayout m_g;
    std::array<int, 256> m_cellRows; // the row of each sensor reading, looked up for every sample
    QFontMetrics m_fm;
    QRect m_clip;
    GraphColumnData m_own; // when the paint has no cache
    GraphColumnData &m_d;
    // The columns of the visible samples m_visibleFrom .. m_visibleTo.
    std::pair<const SampleColumns::Column *, const SampleColumns::Column *> m_visible{};
    int m_visibleFrom = 1, m_visibleTo = 0;
    bool m_allVisible = false;
    std::vector<double> m_rates; // the rates of one column's samples, reused
    std::vector<float> m_depths; // the depths the rates read, from sample m_depthsFrom on
    int m_depthsFrom = 0;
    QColor m_brush = Qt::white; // the canvas brush, the background of opaque texts
};
