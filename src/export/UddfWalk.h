#pragma once

#include "DiveRecord.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Mix identifier and name of a gas, as both UDDF documents define mixes.
struct UddfMix
{
    double FO2 = 0;
    double FHe = 0;
    double FN2 = 0;
    static UddfMix of(const TDiveSeg &seg);
    QString id() const;
    QString name() const;
};

struct UddfDecoStop
{
    double depth = 0;    // metres
    double duration = 0; // seconds
};

// One waypoint of a dive's profile in the units UDDF counts in. A waypoint at the surface that opens
// the profile carries the starting gas and temperature; one that closes it carries no sample.
struct UddfWaypoint
{
    enum Place { Start, Sample, End };
    Place place = Sample;
    double depth = 0;                     // metres
    double divetime = 0;                  // seconds
    std::optional<double> battery;        // volts, at both surfaces when the dive computer reports it
    std::optional<UddfDecoStop> decostop; // the first stop's depth or time changed
    std::optional<std::int64_t> setpo2;   // pascals, on closed circuit when the setpoint or reading moved
    std::optional<UddfMix> switchTo;      // the gas when FO2 changed
    std::optional<double> temperature;    // kelvin, when it changed
};

// What a dive reports as a whole, in the units UDDF counts in.
struct UddfTotals
{
    std::int64_t altitude = 0;               // metres
    std::optional<double> lowestTemperature; // kelvin; none without samples
    double greatestDepth = 0;                // metres
    double duration = 0;                     // seconds
};

// The one reading of a dive both UDDF documents format: its mixes, its waypoints (the surface, each
// sample, the surface) and its totals. Holds the dive by reference.
class UddfWalk
{
public:
    // samplePeriod: seconds between samples.
    UddfWalk(const TSWDive &dive, double samplePeriod);

    // First the gas of sample 1, then each gas switched to (within 0.009).
    static std::vector<UddfMix> mixes(const TSWDive &dive);

    int waypointCount() const;
    UddfWaypoint waypoint(int k) const; // 0 .. waypointCount() - 1
    const UddfTotals &totals() const { return m_totals; }

private:
    const TSWDive &m_dive;
    double m_period;
    double m_metresPerUnit;
    int m_samples; // samples 1 .. m_samples between the two surface waypoints
    bool m_closed; // the dive starts on closed circuit
    UddfTotals m_totals;
};
