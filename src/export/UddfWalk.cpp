/*
 * Turns a dive's stored segments into UDDF units, waypoints and totals. Samples are segments 1 to
 * SegCount-2, and segmentAt returns a surface bracket for any index outside the vector, so reads
 * never run off the end. The constructor computes the totals once. waypoint(k) builds each
 * waypoint on demand by comparing sample k with sample k-1, so only changes are reported. mixes is
 * static and reads the dive without a walk.
 */
#include "UddfWalk.h"

#include "GasMix.h"
#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFeetToMetres = 0.304794416;
constexpr double kSameGas = 0.009;

// Tenths of a degree Celsius to kelvin: 215 gives 294.65.
double kelvin(float tenthsCelsius)
{
    return tenthsCelsius * 0.1 + 273.15;
}

// A negative reading is clamped to 0 before scaling, and the result is rounded half to even.
std::int64_t pascal(float bar)
{
    return roundHalfEven(std::max(double(bar), 0.0) * 101325.0);
}

double volts(std::int32_t hundredths)
{
    return hundredths * 0.01;
}

// The bracket is built once on first use and shared by every dive.
const TDiveSeg &segmentAt(const TSWDive &dive, int i)
{
    static const TDiveSeg bracket = surfaceBracket();
    return i >= 0 && std::size_t(i) < dive.Segment.size() ? dive.Segment[std::size_t(i)] : bracket;
}

// Rounds the percentage half to even and pads it to two digits: 0.05 gives "05".
QString twoDigitPercent(double fraction)
{
    return QStringLiteral("%1").arg(roundHalfEven(fraction * 100.0), 2, 10, QLatin1Char('0'));
}

} // namespace

UddfMix UddfMix::of(const TDiveSeg &seg)
{
    const SegmentGas gas = SegmentMix(seg);
    return {gas.FO2, gas.FHe, gas.FN2};
}

QString UddfMix::id() const
{
    if (FO2 == 1.0)
        return QStringLiteral("id_oxy");
    if (FHe == 0 && FO2 > 0.205 && FO2 < 0.215)
        return QStringLiteral("id_air");
    if (FHe != 0)
        return QStringLiteral("id_tmix") + twoDigitPercent(FO2) + u'/' + twoDigitPercent(FHe);
    return QStringLiteral("id_ntrx") + twoDigitPercent(FO2);
}

QString UddfMix::name() const
{
    if (FO2 == 1.0)
        return QStringLiteral("Oxygen");
    if (FHe == 0 && FO2 > 0.205 && FO2 < 0.215)
        return QStringLiteral("Air");
    if (FHe != 0)
        return QStringLiteral("Trimix ") + twoDigitPercent(FO2) + u'/' + twoDigitPercent(FHe);
    return QStringLiteral("Nitrox ") + twoDigitPercent(FO2);
}

UddfWalk::UddfWalk(const TSWDive &dive, double samplePeriod)
    : m_dive(dive), m_period(samplePeriod),
      // Depths of a dive in feet become metres.
      m_metresPerUnit(dive.Info.Units_Imperial >= 1 ? kFeetToMetres : 1.0),
      m_samples(std::max(dive.Info.SegCount - 2, 0)), m_closed(segmentAt(dive, 1).CircuitType == ctClosed)
{
    const TDiveData &info = dive.Info;
    // An elevation above 1013 gives an altitude of 0.
    m_totals.altitude = roundHalfEven(std::max(0.0, 1013.0 - info.Elevation) * 9.5);
    if (m_samples > 0) {
        float lowest = segmentAt(dive, 1).WaterTemp;
        for (int i = 2; i <= m_samples; ++i)
            lowest = std::min(lowest, segmentAt(dive, i).WaterTemp);
        m_totals.lowestTemperature = kelvin(lowest);
    }
    m_totals.greatestDepth = info.MaxDepth * m_metresPerUnit;
    // The start and end times count days, so the difference times 86400 gives seconds: 0.03125 day
    // gives 2700.
    m_totals.duration = (info.DiveEndTime - info.DiveStartTime) * 86400.0;
}

std::vector<UddfMix> UddfWalk::mixes(const TSWDive &dive)
{
    std::vector<UddfMix> mixes{UddfMix::of(segmentAt(dive, 1))};
    // A sample within kSameGas of the one before is skipped. A changed gas is appended only when
    // no listed mix is near it, so going back to an earlier gas adds nothing.
    for (int k = 2; k <= dive.Info.SegCount - 2; ++k) {
        const UddfMix now = UddfMix::of(segmentAt(dive, k));
        const UddfMix before = UddfMix::of(segmentAt(dive, k - 1));
        if (std::abs(now.FO2 - before.FO2) <= kSameGas && std::abs(now.FN2 - before.FN2) <= kSameGas)
            continue;
        const bool known = std::any_of(mixes.begin(), mixes.end(), [&](const UddfMix &m) {
            return std::abs(m.FO2 - now.FO2) < kSameGas && std::abs(m.FN2 - now.FN2) < kSameGas;
        });
        if (!known)
            mixes.push_back(now);
    }
    return mixes;
}

int UddfWalk::waypointCount() const
{
    return m_samples + 2;
}

UddfWaypoint UddfWalk::waypoint(int k) const
{
    const TDiveData &info = m_dive.Info;
    UddfWaypoint w;
    if (k == 0) {
        const TDiveSeg &first = segmentAt(m_dive, 1);
        w.place = UddfWaypoint::Start;
        w.switchTo = UddfMix::of(first);
        w.temperature = kelvin(first.WaterTemp);
        if (m_closed)
            w.setpo2 = pascal(first.ppO2);
        if (info.DecoModel > 0)
            w.battery = volts(info.BatteryVoltStart);
        return w;
    }
    if (k > m_samples) {
        w.place = UddfWaypoint::End;
        // Sub-second periods keep their fraction rather than collapsing every time to zero.
        w.divetime = std::max(info.SegCount - 1, 0) * m_period;
        if (info.DecoModel > 0)
            w.battery = volts(info.BatteryVoltEnd);
        return w;
    }

    // Sample k, by comparison with the sample before.
    const TDiveSeg &s = segmentAt(m_dive, k);
    const TDiveSeg &p = segmentAt(m_dive, k - 1);
    w.depth = s.Depth * m_metresPerUnit;
    w.divetime = k * m_period;
    // The gas switch here compares FO2 exactly, unlike mixes, which allows a tolerance.
    if (k > 1 && s.FO2 != p.FO2)
        w.switchTo = UddfMix::of(s);
    if (k > 1 && s.WaterTemp != p.WaterTemp)
        w.temperature = kelvin(s.WaterTemp);
    if (m_closed) {
        // Readings drive the loop while a sensor bit is set and the fixed setpoint bit is not.
        const bool sensorDriven = (s.PO2_State & 0xF0) && !(s.PO2_State & 0x08);
        // The first matching case wins: a changed reading while sensors drive the loop, then a
        // switch into fixed setpoint, then any changed setpoint.
        if (sensorDriven && s.ppO2 != p.ppO2)
            w.setpo2 = pascal(s.ppO2);
        else if ((s.PO2_State & 0x08) && !(p.PO2_State & 0x08))
            w.setpo2 = pascal(s.SP);
        else if (s.SP != p.SP)
            w.setpo2 = pascal(s.SP);
    }
    // A changed stop depth always reports. A changed stop time reports only while a stop exists;
    // its minutes become seconds.
    if (s.FirstStopDepth != p.FirstStopDepth || (s.FirstStopDepth > 0 && s.FirstStopTime != p.FirstStopTime))
        w.decostop = UddfDecoStop{s.FirstStopDepth * m_metresPerUnit, s.FirstStopTime * 60.0};
    return w;
}
