#include "GraphLayout.h"

#include "DiveSeries.h"
#include "Rounding.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

GraphLayout computeGraphLayout(const GraphInput &in, QSize size, bool temperatureScale)
{
    GraphLayout g;
    const int W = size.width();
    const int H = size.height();
    g.frame = QRect(QPoint(10, 10), QPoint(W - 10, H - 10));
    const int inset = in.on(glText) ? 25 : 15;
    g.Gl = 10 + inset;
    g.Gr = W - 10 - inset;
    g.Gt = 10 + 15;
    g.Gb = H - 10 - 15;
    g.graph = QRect(QPoint(g.Gl, g.Gt), QPoint(g.Gr, g.Gb));

    const QFontMetrics fm(in.font);
    g.th = fm.height();
    g.lw = int(roundHalfEven(fm.horizontalAdvance(QStringLiteral("000")) * 1.4));

    if (!in.SWDive)
        return g;
    const TSWDive &dive = *in.SWDive;
    const TDiveData &info = dive.Info;
    g.SegCount = std::clamp(info.SegCount, 0, int(dive.Segment.size()));
    g.gauge = info.DecoModel == 0;
    g.SegsPerMin = segsPerMin(in.X1SamplePeriodx4);
    const int width = g.Gr - g.Gl;
    const int height = g.Gb - g.Gt;
    g.hasData = info.MaxDepth > 0 && g.SegCount > 0 && width > 0 && height > 0;
    if (!g.hasData)
        return g;

    // A tiny graph still gets one label slot, or the step would grow for ever.
    const int slots = std::max(1, g.lw > 0 ? width / g.lw : 1);
    int K = 5;
    while (double(g.SegCount) / g.SegsPerMin / K > slots)
        K += 5;
    g.K = K;
    g.T = K * g.SegsPerMin;

    const bool feet = info.Units_Imperial == 1;
    g.s = feet ? 10 : 3;
    double D = feet ? 70 : 21;
    if (info.MaxDepth > D)
        D = info.MaxDepth;
    if (std::fmod(D, g.s) != 0) {
        D = std::trunc(D) + 1;
        while (std::fmod(D, g.s) != 0)
            D += 1;
    }
    g.D = D;
    g.v = height / D;

    g.P = (g.SegCount + g.T - 1) / g.T * g.T;
    g.u = double(width) / g.P;
    g.xrspare = width - int(roundHalfEven((g.SegCount - 1) * g.u));

    const bool anyPP = in.on(glInspiredO2) || in.on(glInspiredN2) || in.on(glInspiredHe) || in.on(glPO2Cells);
    // Without any pressure the scale is undefined; such a dive draws no pressure lines.
    g.ppActive = anyPP && !g.gauge && in.max_pp > 0;
    g.M = (!g.gauge && in.max_pp > 0) ? height / (in.max_pp * 1.25) : 0;
    g.A = int(roundHalfEven(in.Base_Units * g.v - in.Base_Units * g.v * (info.Elevation / 1013.25)));

    // Rounding keeps the order, so the extremes of the rounded values are the rounded extremes. Only
    // the temperature line and its scale use them; finding them means reading every sample.
    int tmax = -40, tmin = 212;
    if (temperatureScale && g.SegCount > 2 && !g.ppActive && in.on(glWaterTemp)) {
        float hottest = dive.Segment[1].WaterTemp, coldest = hottest;
        for (int i = 2; i <= g.SegCount - 2; ++i) {
            hottest = std::max(hottest, dive.Segment[i].WaterTemp);
            coldest = std::min(coldest, dive.Segment[i].WaterTemp);
        }
        tmax = std::max(tmax, int(roundHalfEven(hottest / 10.0 + 2)));
        tmin = std::min(tmin, int(roundHalfEven(coldest / 10.0 - 2)));
    }
    if (info.Temp_Imperial == 1) {
        tmax = int(roundHalfEven(tmax * 9.0 / 5.0)) + 32;
        tmin = int(roundHalfEven(tmin * 9.0 / 5.0)) + 32;
    }
    g.Tmax = tmax;
    g.Tmin = tmin;
    return g;
}
