#pragma once

#include "GraphInput.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// roundHalfEven for pixel coordinates, without a library call and with one branch that a graph's
// values always take the same way: it runs for every sample of every line on every paint. Adding and
// taking away 1.5 * 2^52 leaves no bits below the unit, so the sum is rounded as the floating-point
// unit rounds, to the nearest and on the half to the even neighbour. Values beyond the int range (and
// NaN) take the long way, whose result there is the one pixel coordinates have always had.
inline int pixelRound(double value)
{
    constexpr double kRounder = 6755399441055744.0;
    if (value > -2147483648.0 && value < 2147483647.0) [[likely]]
        return int((value + kRounder) - kRounder);
    int whole = int(value);
    whole -= int(value < whole);
    const double diff = value - whole;
    // Up past the half; on the half, to the even neighbour.
    return whole + int(diff > 0.5) + (int(diff == 0.5) & whole);
}

struct GraphLabel
{
    QString text;
    QPoint pos; // top-left of the text (time labels: their centre x and top)
};

// The geometry of one paint of the profile graph, and what that paint drew.
struct GraphLayout
{
    bool hasData = false; // a record with depth and samples
    QRect frame;          // F
    QRect graph;          // G; left()/top() are Gl/Gt, Gr/Gb are graphRight/graphBottom
    int Gl = 0, Gt = 0, Gr = 0, Gb = 0;
    int th = 0; // text height
    int lw = 0; // width of a time label slot
    int SegCount = 0;
    int SegsPerMin = 1;
    double K = 5;  // minutes per tick
    int T = 1;     // samples per tick
    double s = 3;  // depth step
    double D = 21; // depth scale maximum
    double v = 0;  // pixels per depth unit
    int P = 1;     // samples on the axis
    double u = 0;  // pixels per sample
    double M = 0;  // pixels per bar
    int A = 0;     // ATA offset
    int xrspare = 0;
    int Tmax = -40, Tmin = 212; // with the temperature line only
    bool gauge = false;
    bool ppActive = false; // pressures are drawn on the right-hand scale

    int x(int sample) const { return Gl + pixelRound(sample * u); }
    int y(double depth) const { return Gt + pixelRound(depth * v); }
    int ppY(double bar) const { return Gb - pixelRound(bar * M); }

    // What the paint drew.
    std::vector<int> timeGridX;
    std::vector<GraphLabel> timeLabels;
    std::vector<GraphLabel> depthLabels;
    std::vector<GraphLabel> rightLabels;
    std::vector<GraphLabel> gasNames;
    std::vector<QPoint> bookmarkAnchors;
    std::vector<QPoint> bailMarks;
    bool ppLinesDrawn = false;
    bool po2CellsDrawn = false;
    bool temperatureDrawn = false;
    bool ceilingDrawn = false;
    bool ceilingHatched = false;
    bool ataGridDrawn = false;
    int gasMarkCount = 0;
};

// The geometry alone, for the window's information box and for tests. Without the temperature
// scale the samples' temperatures are not read (Tmax and Tmin keep their defaults).
GraphLayout computeGraphLayout(const GraphInput &input, QSize size, bool temperatureScale = true);
