/*
 * Builds the text of the window's information box for a clicked point. BuildInfoData lays out the
 * axes with computeGraphLayout, skipping the temperature scan. It maps the click's x to a sample,
 * snaps the marker to that sample's profile point, and fills Lines from infoLines.
 * closedCircuitLines adds sensor and inspired-gas lines for closed-circuit samples.
 * sampleAtSeconds converts a time to a sample clamped to the same 1..SegCount-2 range.
 */
#include "InfoBox.h"

#include "DiveSeries.h"
#include "GasMix.h"
#include "GraphLayout.h"
#include "NumberText.h"
#include "Rounding.h"

#include <algorithm>

namespace {

using NumberText::fixed;
using NumberText::oneOptionalDecimal;

// "hh:nn:ss" of a time of day: whole milliseconds, then truncated seconds; days fall away.
QString clockText(double minutes)
{
    // 90.5 minutes become 5,430,000 ms and print as "01:30:30"; the modulo drops whole days.
    const auto ms = roundHalfEven(minutes * 60000.0) % (24LL * 3600 * 1000);
    const auto secs = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

// Lists each cell flagged in bits 0–2 of column 0, with readings in hundredths, then falls back to
// the setpoint and then to "Using OC mix". The PO2Array bound is checked because it may hold fewer
// entries than Segment. A mix with no He and no N2 reports an inspired FO2 of 1.00.
QStringList closedCircuitLines(const GraphInput &in, int e)
{
    const TSWDive &dive = *in.SWDive;
    const TDiveSeg &seg = dive.Segment[std::size_t(e)];
    QString sensors;
    if (std::size_t(e) < dive.PO2Array.size()) {
        const TPO2Array &cells = dive.PO2Array[std::size_t(e)];
        for (int k = 1; k <= 3; ++k) {
            if (!(cells[0] & (1 << (k - 1))))
                continue;
            sensors += QStringLiteral("PO2_%1: ").arg(k) + fixed(in.locale, cells[std::size_t(k)] * 0.01, 2);
            if (k < 3)
                sensors += QStringLiteral("  ");
        }
    }
    if (sensors.isEmpty() && seg.SP > 0)
        sensors = QStringLiteral("SetPoint: ") + fixed(in.locale, seg.SP, 2);
    if (sensors.isEmpty())
        sensors = QStringLiteral("Using OC mix");
    QStringList lines{sensors};
    if (seg.FHe != 0 || seg.FN2 != 0) {
        lines << QStringLiteral("Inspired FO2: ") + fixed(in.locale, seg.InfO2, 2);
        lines << QStringLiteral("Inspired FN2: ") + fixed(in.locale, seg.InfN2, 2);
        if (seg.FHe > 0)
            lines << QStringLiteral("Inspired FHe: ") + fixed(in.locale, seg.InfHe, 2);
    } else {
        lines << QStringLiteral("Inspired FO2: 1.00");
    }
    return lines;
}

} // namespace

QStringList infoLines(const GraphInput &in, int e)
{
    const TSWDive &dive = *in.SWDive;
    const TDiveData &info = dive.Info;
    const TDiveSeg &seg = dive.Segment[std::size_t(e)];
    auto depth = [&dive](int i) {
        return double(dive.Segment[std::size_t(std::max(0, i))].Depth);
    };
    const bool feet = info.Units_Imperial == 1;
    const QString unit = feet ? QStringLiteral("ft") : QStringLiteral("m");
    const double d = seg.Depth;
    double t = seg.WaterTemp / 10.0;
    if (info.Temp_Imperial == 1)
        t = t * 9 / 5 + 32;
    // X1SamplePeriodx4 of 4 gives r 10, 20 gives 2, and zero or less gives 0.
    const int r = in.X1SamplePeriodx4 > 0 ? 40 / in.X1SamplePeriodx4 : 0;
    // The rate is three times the current depth minus the mean of the depths r, 2r and 3r samples
    // back. With r 10, back depths 10, 11 and 12 and current depth 13, that is 3×(13−11) = 6.
    // Early samples where e ≤ 4r report 0.
    const double rate = 4 * r < e ? 3 * (d - (depth(e - 3 * r) + depth(e - 2 * r) + depth(e - r)) / 3) : 0;
    const double minutes = double(e) / segsPerMin(in.X1SamplePeriodx4);
    // 20 m with a Base_Units of 10 and an Elevation of 1013.25 gives 2 + 1 = 3.00 ATA.
    const double pressure = d / in.Base_Units + info.Elevation / 1013.25;

    QStringList lines;
    lines << QStringLiteral("Time: ") + clockText(minutes);
    lines << QStringLiteral("Depth: ") + (feet ? fixed(in.locale, d, 1) + QStringLiteral(" ft  ")
                                               : fixed(in.locale, d, 2) + QStringLiteral(" m  "));
    lines << QStringLiteral("Pressure: ") + fixed(in.locale, pressure, 2) + QStringLiteral(" ATA");
    // With Base_Units 10, anything within ±1.67 per minute counts as level.
    const double threshold = in.Base_Units / 6.0;
    if (rate < -threshold)
        lines << QStringLiteral("Asc rate: ") + fixed(in.locale, -rate, 1) + u' ' + unit +
                     QStringLiteral("/min");
    else if (rate > threshold)
        lines << QStringLiteral("Dec rate: ") + fixed(in.locale, rate, 1) + u' ' + unit +
                     QStringLiteral("/min");
    else
        lines << QStringLiteral("Asc / Dec:");
    lines << QStringLiteral("Water temp: ") + fixed(in.locale, t, 1);
    lines << QStringLiteral("Mix: ") + GasMixName(seg, in.locale);
    if (seg.CircuitType == ctClosed)
        lines << closedCircuitLines(in, e);
    if (seg.FirstStopDepth > 0)
        lines << QStringLiteral("StopDepth: ") + oneOptionalDecimal(in.locale, seg.FirstStopDepth) + u' ' +
                     unit + QStringLiteral("  TTS: ") + QString::number(seg.TTS) + QStringLiteral(" min");
    else
        lines << QStringLiteral("NDL: ") + QString::number(seg.NDL) + QStringLiteral(" min");
    return lines;
}

bool BuildInfoData(const GraphInput &in, QSize size, QPoint point, InfoData &out)
{
    out = InfoData();
    out.MouseClick = point;
    if (!in.SWDive)
        return false;
    // The box needs the axes, not the temperature scale: no pass over every sample.
    const GraphLayout g = computeGraphLayout(in, size, false);
    // Points on or outside the graph's edges are rejected before the data is checked.
    if (!(g.Gl < point.x() && point.x() < g.Gr && g.Gt < point.y() && point.y() < g.Gb))
        return false;
    // At least three samples are needed, because the sample is clamped to 1..SegCount-2.
    if (!g.hasData || g.SegCount < 3)
        return false;
    const double u = double(g.Gr - g.Gl) / g.P;
    out.PixelperRec = u;
    // With Gl 25, u 2.5 and a click at x 40, (40−25)/2.5 gives sample 6. Clicks near the ends are
    // clamped away from the first and last samples.
    const int e = int(std::clamp<std::int64_t>(roundHalfEven((point.x() - g.Gl) / u), 1, g.SegCount - 2));
    out.Sample = e;
    const double depth = in.SWDive->Segment[std::size_t(e)].Depth;
    // The depth is scaled by the graph height over D, which is the layout's v, so the marker lands
    // on the drawn profile.
    out.MouseClick =
        QPoint(g.Gl + int(roundHalfEven(e * u)), g.Gt + int(roundHalfEven(depth * (g.Gb - g.Gt) / g.D)));
    out.Lines = infoLines(in, e);
    return true;
}

int sampleAtSeconds(const TSWDive &dive, int X1SamplePeriodx4, double seconds)
{
    // Uses the smaller of the declared SegCount and the stored segments; fewer than three samples
    // returns -1.
    const int count = std::min(dive.Info.SegCount, int(dive.Segment.size()));
    if (count < 3)
        return -1;
    const auto e = roundHalfEven(seconds * segsPerMin(X1SamplePeriodx4) / 60.0);
    return int(std::clamp<std::int64_t>(e, 1, count - 2));
}
