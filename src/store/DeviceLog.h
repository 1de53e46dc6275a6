#pragma once

#include "DiveRecord.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// Shared pieces of the two device log decoders: the gas table entry, the fixed tables and what a
// decoder hands back to the loader.

// One gas table entry of a device log (6 bytes).
struct TLogGasStruct
{
    std::uint8_t set_pt = 0;
    std::int8_t f_N2 = 0; // percent
    std::int8_t f_He = 0; // percent
    std::int8_t from_depth = 0;
    std::uint8_t GasSet = 0;
    std::uint8_t Table_Index = 0;
};

constexpr int kGasSlotCount = 30;
constexpr qsizetype kLogGasSize = 6;
using GasSlots = std::array<TLogGasStruct, kGasSlotCount>;

// The entry at offset o; the caller has checked that six bytes are there.
TLogGasStruct readLogGas(QByteArrayView bytes, qsizetype offset);

namespace DeviceLogTables {

constexpr qsizetype kLogOffset = 256; // the device log follows the description block
constexpr double kDepthPerAtmMetric = 10.337;
constexpr double kDepthPerAtmImperial = 33.914;
constexpr std::array<int, 8> kX1SamplePeriodx4 = {1, 2, 4, 8, 20, 40, 120, 240};
constexpr std::array<double, 6> kWaterDensity = {1.0, 1.017, 1.02, 1.025, 1.03, 1.0};
// The most samples (TDC-3: records) a log may announce. A 10-hour dive at 0.25 s has 144,000; a log
// that announces more than four such dives is damaged or crafted, and decoding it would take 92 bytes
// a sample.
constexpr qint32 kMaxSamples = 4 * 144000;

// An index past the table (a damaged log) reads as fresh water rather than memory past the table.
double waterDensity(int waterTypeIndex);
float baseUnits(bool imperial, int waterTypeIndex);

} // namespace DeviceLogTables

enum class DecodeStatus {
    Ok,
    TooShort,  // too few records to be a dive: refused with the file's content
    Defective, // the log cannot hold what its header announces: refused with nothing
};

struct DecodedLog
{
    TSWDive dive;
    int X1SamplePeriodx4 = -1;
    float Base_Units = 0;
    QString firmwareText;
};
