#pragma once

#include "LogGas.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class DiveFileBuilder;

// The fields one TDC-3 sample record carries; a field left unset is not written, so the decoder keeps
// its previous value. Field numbers are the record slots.
struct TdcSample
{
    std::optional<std::uint32_t> errors{};               // slot 0
    std::optional<std::uint32_t> slot1{};                // slot 1 (not used by readers; mapping 2 only)
    std::optional<std::array<std::uint8_t, 4>> sensor{}; // slot 2, in the order readers see it
    std::optional<std::uint32_t> slot3{};                // slot 3 (not used)
    std::optional<int> temp{};                           // slot 4, tenths of a degree Celsius
    std::optional<int> depthCm{};                        // slot 5
    std::optional<int> stopDepthCm{};                    // slot 6
    std::optional<int> slot7{};                          // slot 7 (not used)
    std::optional<int> slot8{};                          // slot 8 (not used)
    std::optional<int> tts{};                            // slot 9, minutes
    std::optional<int> stopOrNdl{};                      // slot 10: see stopTime() and ndl()
    std::optional<int> setpoint{};                       // slot 11, hundredths of a bar
    std::optional<int> gasIndex{};                       // slot 12, Table_Index of the gas
    std::optional<int> gasSetBits{};                     // slot 13: 0x80 gas set 4, 0x40 gas set 5

    static int stopTime(int minutes) { return 0x80 | (minutes & 0x7F); }
    static int ndl(int minutes) { return minutes & 0x7F; }
};

// Writes a TDC-3 device log (what follows the 256-byte description block): header, settings block,
// gas entries and the masked sample records, ended by the end record. Records are encoded under the
// field mapping in force (1 until a configuration record selects another), like the device does.
//   TdcLogBuilder().gas({.n2 = 79}).sample({.depthCm = 500, .temp = 200}).config(2).sample(...).build()
class TdcLogBuilder
{
public:
    TdcLogBuilder &version(int value);
    TdcLogBuilder &gasKind(int kind); // 0 none, nonzero gas table, 3 with bail-out groups
    TdcLogBuilder &surfacePressure(int millibar);
    TdcLogBuilder &diveNumber(int number);
    TdcLogBuilder &start(const QDateTime &localTime); // with timeZoneQuarters: stored as UTC seconds
    TdcLogBuilder &end(const QDateTime &localTime);
    TdcLogBuilder &timeZoneQuarters(int quarters);
    TdcLogBuilder &surfaceIntervalSeconds(std::uint32_t seconds);
    TdcLogBuilder &durationSeconds(std::uint32_t seconds);
    TdcLogBuilder &periodSeconds(int seconds);
    TdcLogBuilder &imperial(bool depth, bool temperature);
    TdcLogBuilder &sensors(bool on = true);
    TdcLogBuilder &cns(int start, int end);
    TdcLogBuilder &battery(int start, int end);
    TdcLogBuilder &firmware(int versionTimes100);
    TdcLogBuilder &noClosingValues(bool on = true);
    TdcLogBuilder &waterType(int index);
    TdcLogBuilder &decoModel(int model);
    TdcLogBuilder &vpmConservatism(int value);
    TdcLogBuilder &gradientFactors(int low, int high);
    TdcLogBuilder &surfacingGradientFactor(int value);
    TdcLogBuilder &gas(const LogGas &entry);
    TdcLogBuilder &gasTable(const std::vector<LogGas> &entries);
    TdcLogBuilder &serial(const QString &serial); // "1803-0022": names the dive file

    TdcLogBuilder &sample(const TdcSample &sample);
    TdcLogBuilder &samples(const std::vector<TdcSample> &samples);
    TdcLogBuilder &config(int mapping);
    TdcLogBuilder &emptyRecord();  // mask 0
    TdcLogBuilder &erasedRecord(); // mask 0xFFFF
    TdcLogBuilder &rawRecord(const QByteArray &bytes);
    TdcLogBuilder &withoutEndRecord();
    // The header's record count when it should differ from the records written (end record included).
    TdcLogBuilder &recordCount(std::int32_t count);

    int recordsWritten() const; // end record included
    QByteArray build() const;
    DiveFileBuilder diveFile() const;

    // One sample record under a mapping, on its own.
    static QByteArray encodeRecord(const TdcSample &sample, int mapping);

private:
    struct Record
    {
        enum Kind { Sample, Config, Raw } kind = Sample;
        TdcSample sample;
        int mapping = 0;
        QByteArray raw;
    };

    QByteArray header() const;

    int m_version = 1;
    int m_gasKind = 1;
    int m_surfacePressure = 1013;
    int m_diveNumber = 5;
    QDateTime m_start = QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC);
    std::optional<QDateTime> m_end;
    int m_timeZoneQuarters = 4;
    std::uint32_t m_surfaceInterval = 7200;
    std::optional<std::uint32_t> m_duration;
    int m_period = 2;
    bool m_imperialDepth = false;
    bool m_imperialTemp = false;
    bool m_sensors = false;
    int m_cnsStart = 8;
    int m_cnsEnd = 20;
    int m_batteryStart = 3;
    int m_batteryEnd = 2;
    int m_firmware = 112;
    bool m_noClosingValues = false;
    int m_waterType = 0;
    int m_decoModel = 4;
    int m_vpmConservatism = 0;
    int m_gfLow = 30;
    int m_gfHigh = 80;
    int m_gfs = 0;
    std::vector<LogGas> m_gases;
    QString m_serial = QStringLiteral("1803-0022");
    std::vector<Record> m_records;
    bool m_endRecord = true;
    std::optional<std::int32_t> m_recordCount;
};
