#pragma once

#include "LogGas.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class DiveFileBuilder;

// One X1/DR5 sample. 6-byte samples (no gas table) carry only depth and temperature; 22-byte samples
// add the sensor record.
struct X1Sample
{
    int depthCm = 0;
    int temp = 200; // tenths of a degree Celsius
    int firstStopCm = 0;
    int minutes = 99;      // bits 2-15 of bytes 10-11: no-stop time, or time to surface in deco
    int minuteLowBits = 0; // bits 0-1 of bytes 10-11
    int setpoint = 0;      // hundredths of a bar; 0 = open circuit
    int stopTime = 0;      // minutes at the first stop; 0 = no stop
    int gasSlot = 0;
    int gasLowBits = 0; // bits 0-1 of byte 14
    int errors = 0;
    std::array<std::uint8_t, 4> sensor{}; // flags, cell 1, cell 2, cell 3
};

// Writes an X1/DR5 device log (what follows the 256-byte description block) from a table of samples:
//   X1LogBuilder().version(3).gas({.n2 = 79}).sample({.depthCm = 1200}).build()
class X1LogBuilder
{
public:
    X1LogBuilder &version(int value);
    X1LogBuilder &gasKind(int kind); // 0 none, 1 gas table, 2 with bail-out groups
    X1LogBuilder &sensorFlag(bool on = true);
    X1LogBuilder &imperial(bool on = true);
    X1LogBuilder &periodIndex(int index); // 0.25, 0.5, 1, 2, 5, 10, 30, 60 s
    X1LogBuilder &surfacePressure(int millibar);
    X1LogBuilder &start(const QDateTime &localTime);
    X1LogBuilder &end(const QDateTime &localTime);
    X1LogBuilder &surfaceIntervalSeconds(std::uint32_t seconds);
    X1LogBuilder &durationSeconds(std::uint32_t seconds);
    X1LogBuilder &diveNumber(int number); // from 1
    X1LogBuilder &maxDepthCm(int centimetres);
    X1LogBuilder &identity(const QByteArray &text); // serial "-" firmware [ "-DR5" ]
    X1LogBuilder &settingsLength(int bytes);
    X1LogBuilder &waterType(int index);
    X1LogBuilder &decoModel(int model, int conservatism = 0);
    X1LogBuilder &cns(int start, int end);
    X1LogBuilder &battery(int first, int second);
    X1LogBuilder &gradientFactors(int low, int high);
    X1LogBuilder &gas(const LogGas &entry);
    X1LogBuilder &gasTable(const std::vector<LogGas> &entries);
    X1LogBuilder &sample(const X1Sample &sample);
    X1LogBuilder &samples(const std::vector<X1Sample> &samples);
    // The header's sample count when it should not match the samples written.
    X1LogBuilder &storedSampleCount(std::int32_t count);

    int sampleSize() const;
    const std::vector<X1Sample> &sampleTable() const { return m_samples; }
    QByteArray build() const;
    // The same log as the X1 keeps it in flash: the 72-byte index entry, and the bytes from the
    // settings block on (the device identity is the transfer's to write), with the offset of the
    // samples in them.
    QByteArray indexEntry() const;
    QByteArray flashLog() const;
    int flashSamplesOffset() const;
    // A dive file of this log, named after its serial, number and start date.
    DiveFileBuilder diveFile() const;

private:
    QByteArray header() const;
    QByteArray settingsBlock() const;
    QByteArray sampleBytes(const X1Sample &sample) const;

    int m_version = 3;
    int m_gasKind = 1;
    bool m_sensorFlag = false;
    bool m_imperial = false;
    int m_periodIndex = 2;
    int m_surfacePressure = 1013;
    QDateTime m_start = QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC);
    std::optional<QDateTime> m_end;
    std::uint32_t m_surfaceInterval = 3600;
    std::optional<std::uint32_t> m_duration;
    int m_diveNumber = 1;
    int m_maxDepthCm = 0;
    QByteArray m_identity = "4711-2.13";
    int m_settingsLength = 40;
    int m_waterType = 0;
    int m_decoModel = 4;
    int m_conservatism = 0;
    int m_cnsStart = 5;
    int m_cnsEnd = 12;
    int m_batteryFirst = 180;
    int m_batterySecond = 170;
    int m_gfLow = 30;
    int m_gfHigh = 85;
    std::vector<LogGas> m_gases;
    std::vector<X1Sample> m_samples;
    std::optional<std::int32_t> m_storedCount;
};
