#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Builds the cloud log server's answer: a record count, the records' lengths, then the records.
//   TdcContainerBuilder().log("1803-0022", {{4, diveLog}, {5, diveLog2}}).po2("1803-0022").build()
class TdcContainerBuilder
{
public:
    struct Dive
    {
        std::int32_t number = 1;
        QByteArray data; // the device log, beginning with its version byte
    };

    TdcContainerBuilder &log(const QString &serial, const std::vector<Dive> &dives);
    TdcContainerBuilder &cfg(const QString &serial, const QByteArray &payload);
    TdcContainerBuilder &po2(const QString &serial, const QByteArray &body = QByteArray(8, 'p'));
    TdcContainerBuilder &record(const QByteArray &bytes); // any bytes as one record
    // The length the table gives the last record, when it should differ from its size.
    TdcContainerBuilder &lastLength(std::uint32_t length);

    QByteArray build() const;

    // A record head: type, serial (as given, 9 bytes), L.
    static QByteArray head(const QByteArray &type, const QString &serial, std::uint32_t length);
    // A short TDC-3 dive in log format 4, as the server keeps it.
    static QByteArray exampleDive(int number);
    // A configuration payload: the mark 0xCC1111CC, 4, then filler up to size bytes.
    static QByteArray configPayload(int size = 64);

private:
    struct Record
    {
        QByteArray bytes;
        std::uint32_t length = 0;
    };
    std::vector<Record> m_records;
};
