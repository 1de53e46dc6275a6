#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// One dive's figures for the details table, as kept in divesmry.dat: 384 bytes, little-endian.
struct DiveSummaryRecord
{
    static constexpr qsizetype kSize = 384;
    static constexpr qsizetype kNameMaxLength = 28;
    static constexpr qsizetype kSerialMaxLength = 16;
    static constexpr qsizetype kNotesMaxLength = 254;

    std::int32_t InUse = 1;
    QString Name;     // dive file name without folder and extension
    QByteArray DC_sn; // Windows-1252, as in the dive record
    std::int32_t DiveNumber = 0;
    double DiveDate = 0;   // day number of the earlier of start and end
    double DiveLength = 0; // days
    float FN2 = 0;         // gas, circuit and temperature of the deepest sample
    float FO2 = 0;
    float FHe = 0;
    float MaxDepth = 0;
    float FirstStopDepth = 0; // greatest, each value rounded first
    std::int32_t TTS = 0;     // greatest, minutes
    std::int32_t DecoModel = 0;
    std::int32_t ModelParams = 0; // conservatism and gradient factors packed by model
    std::uint8_t CircuitType = 0;
    float Elevation = 0; // surface pressure, millibar
    std::int32_t CNSStart = 0;
    std::int32_t CNSEnd = 0;
    float WaterTemp = 0; // degrees Celsius
    QByteArray Notes;    // Windows-1252, one line

    bool operator==(const DiveSummaryRecord &) const = default;

    QByteArray encode() const;
    // The bytes must hold at least kSize bytes.
    static DiveSummaryRecord decode(QByteArrayView bytes);
};
