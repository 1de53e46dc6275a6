/*
 * Assembles a container of records in which build() writes a little-endian record count, then one
 * 32-bit length per record, then the records' bytes in the same order. log, cfg and po2 each put a
 * 16-byte head (3-byte type, 9-byte serial, 32-bit length) before their body and pass the result
 * to record(). record() stores those bytes with their own size as the table length, and
 * lastLength() can then override the length of the most recent record only. log() also lays out an
 * index of 12-byte entries (number, offset, size) ahead of the joined dive logs.
 */
#include "TdcContainerBuilder.h"

#include "TdcLogBuilder.h"

namespace {

// Writes the value as four bytes, least significant first; for example, 0x1000 appends 00 10 00
// 00.
void put32(QByteArray &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray TdcContainerBuilder::head(const QByteArray &type, const QString &serial, std::uint32_t length)
{
    // The type is cut or space-padded to exactly 3 bytes and the serial to exactly 9, so every
    // head is 3 + 9 + 4 = 16 bytes long.
    QByteArray bytes = type.left(3).leftJustified(3, ' ');
    bytes += serial.toLatin1().left(9).leftJustified(9, ' ');
    put32(bytes, length);
    return bytes;
}

QByteArray TdcContainerBuilder::exampleDive(int number)
{
    // Six samples at temperature 200 with depths 0, 100, … 500 cm, under log version 4.
    TdcLogBuilder log = TdcLogBuilder().version(4).diveNumber(number);
    for (int i = 0; i < 6; ++i)
        log.sample({.temp = 200, .depthCm = 100 * i});
    return log.build();
}

QByteArray TdcContainerBuilder::configPayload(int size)
{
    QByteArray payload;
    put32(payload, 0xCC1111CC);
    put32(payload, 4);
    // Filler starts at offset 8 because the mark and the 4 already take 8 bytes. Each filler byte
    // is its own offset truncated to a char, and any size of 8 or less gives just those 8 bytes.
    for (int i = 8; i < size; ++i)
        payload.append(char(i));
    return payload;
}

TdcContainerBuilder &TdcContainerBuilder::log(const QString &serial, const std::vector<Dive> &dives)
{
    QByteArray index;
    QByteArray data;
    // For example, two dives of 100 and 120 bytes get the offsets 0x1000 and 0x1064.
    const std::uint32_t base = 0x1000; // offsets are the server's; only their differences count
    for (const Dive &dive : dives) {
        put32(index, std::uint32_t(dive.number));
        put32(index, base + std::uint32_t(data.size()));
        put32(index, std::uint32_t(dive.data.size()));
        data += dive.data;
    }
    // The head's length covers the index alone, which is 12 bytes per dive. A zero word follows
    // the head, and then come the index and the data.
    QByteArray bytes = head("LOG", serial, std::uint32_t(index.size()));
    put32(bytes, 0);
    bytes += index + data;
    return record(bytes);
}

TdcContainerBuilder &TdcContainerBuilder::cfg(const QString &serial, const QByteArray &payload)
{
    return record(head("CFG", serial, std::uint32_t(payload.size())) + payload);
}

TdcContainerBuilder &TdcContainerBuilder::po2(const QString &serial, const QByteArray &body)
{
    return record(head("PO2", serial, std::uint32_t(body.size())) + body);
}

TdcContainerBuilder &TdcContainerBuilder::record(const QByteArray &bytes)
{
    m_records.push_back({bytes, std::uint32_t(bytes.size())});
    return *this;
}

TdcContainerBuilder &TdcContainerBuilder::lastLength(std::uint32_t length)
{
    // With no record yet, the call changes nothing.
    if (!m_records.empty())
        m_records.back().length = length;
    return *this;
}

QByteArray TdcContainerBuilder::build() const
{
    QByteArray bytes;
    put32(bytes, std::uint32_t(m_records.size()));
    for (const Record &r : m_records)
        put32(bytes, r.length);
    for (const Record &r : m_records)
        bytes += r.bytes;
    return bytes;
}
