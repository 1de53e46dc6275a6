#pragma once

#include "GraphInput.h"
#include "GraphLayout.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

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
    void text(int x, int y, const QString &s);
    int textWidth(const QString &s) const { return m_fm.horizontalAdvance(s); }
    // The smallest n >= 1 leaving at least gap pixels between the labels of count steps.
    int thinning(int count, int gap) const;

    void drawNotLoaded();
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
    QFontMetrics m_fm;
    QRect m_clip;
    QColor m_brush = Qt::white; // the canvas brush, the background of opaque texts
};
