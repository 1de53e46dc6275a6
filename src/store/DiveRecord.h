#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The decoded dive record: a 385-byte header followed by 92-byte samples, the first and the last of
// which are surface brackets. Every reader of a stored dive works on this form.

enum TCircuit : std::uint8_t { ctOpen = 0, ctClosed = 1, ctNone = 2 };

struct TDiveData
{
    std::array<char, 256> Description{}; // notes block of the dive file, unchanged
    std::int32_t Version = 0;
    std::int32_t DiveNumber = 0;
    std::int32_t SegCount = 0; // samples + 2, or 0 when the log has no samples
    std::int32_t Units_Imperial = 0;
    std::int32_t Temp_Imperial = 0;
    std::int32_t GFLo = 0;
    std::int32_t GFHi = 0;
    std::int32_t VPMConserve = 0;
    std::int32_t DecoModel = 0;
    QByteArray DC_sn; // short string, at most 16 Windows-1252 bytes
    std::int32_t DC_Model = 0;
    double DiveStartTime = 0; // day number
    double DiveEndTime = 0;
    std::int32_t SurfInt = 0;
    std::int32_t DiveTime = 0;
    std::int32_t BatteryVoltStart = 0;
    std::int32_t BatteryVoltEnd = 0;
    std::int16_t CNSStart = 0;
    std::int16_t CNSEnd = 0;
    float Elevation = 0;
    float MaxDepth = 0;
    std::uint32_t Errors = 0;
    std::uint64_t PO2Array = 0;  // in-memory pointer slot; always 0 in an image
    std::uint64_t PBailSwap = 0; // likewise
    std::uint32_t Spare3 = 0;
    std::uint32_t Spare4 = 0;

    QString dcSerialText() const;
};

struct TDiveSeg
{
    float Depth = 0;
    float FO2 = 0;
    float FN2 = 0;
    float FHe = 0;
    float SP = 0;
    float InfO2 = 0;
    float InfN2 = 0;
    float InfHe = 0;
    float ppO2 = 0;
    float ppN2 = 0;
    float ppHe = 0;
    float FirstStopDepth = 0;
    float WaterTemp = 0; // tenths of a degree Celsius
    std::int32_t TTS = 0;
    std::int32_t NDL = 0;
    std::int32_t FirstStopTime = 0;
    TCircuit CircuitType = ctOpen;
    std::uint32_t ErrorFlags = 0;
    std::uint32_t ErrorAcks = 0;
    std::uint32_t PO2_State = 0;
    std::uint32_t Spare2 = 0;
    std::uint32_t Spare3 = 0;
    std::uint32_t Spare4 = 0;

    bool operator==(const TDiveSeg &) const = default;
};

// Sensor readings of one sample: byte 0 flags (bit n = cell n+1 in use), bytes 1..3 the cells'
// oxygen partial pressure in hundredths of a bar.
using TPO2Array = std::array<std::uint8_t, 4>;

struct TBailSwapPair
{
    std::int32_t group = 255;
    std::int32_t index = 0;
    bool operator==(const TBailSwapPair &) const = default;
};
// Gas-group switches; a pair with group 255 ends the list.
using TBailSwap = std::array<TBailSwapPair, 32>;
constexpr std::int32_t kBailSwapEnd = 255;

struct TSWDive
{
    TDiveData Info;
    std::vector<TDiveSeg> Segment;   // brackets included
    std::vector<TPO2Array> PO2Array; // empty when the log carries no sensor readings
    std::optional<TBailSwap> PBailSwap;
};

// The constant first and last sample of every decoded record.
TDiveSeg surfaceBracket();
