/*
 * Lays out a DR5/VUR flash image page by page. The constructor writes a default device record.
 * addDive() copies each log into a circular data ring that starts at page entry(3) and spans
 * entry(4) pages, then places its 72-byte index entry, which points at the log's header and
 * samples, into the index pages from entry(0). m_position carries the next ring offset from one
 * addDive() to the next, so logs follow each other and wrap past the ring's end. build() copies
 * the image and fills the header page with the dive count and signature.
 */
#include "Dr5VolumeBuilder.h"

#include "LittleEndian.h"

#include <QtEndian>

#include <utility>

namespace {

constexpr std::uint32_t kEpochShift = 946684800;

// The X1's little-endian entry as the DR5/VUR stores it.
void toDeviceEntry(QByteArray &e)
{
    // kEpochShift is added to the 32-bit values at offsets 4 and 8 while they are still
    // little-endian, before any swapping.
    for (const int at : {4, 8})
        LE::putU32(e, at, LE::u32(e, at) + kEpochShift);
    auto swap = [&e](int at, int size) {
        for (int k = 0; k < size / 2; ++k)
            std::swap(e[at + k], e[at + size - 1 - k]);
    };
    // Reverses byte order in place: the 16-bit field at 2, seven 32-bit fields from 4 to 31 and
    // nineteen 16-bit fields from 32 to 69; bytes 0, 1, 70 and 71 are left as they are.
    swap(2, 2);
    for (int at = 4; at <= 28; at += 4)
        swap(at, 4);
    for (int at = 32; at <= 68; at += 2)
        swap(at, 2);
}

} // namespace

Dr5VolumeBuilder::Dr5VolumeBuilder()
{
    // Every builder starts with serial 123456 and firmware "0107" until device() is called again.
    device(123456, "0107");
}

int Dr5VolumeBuilder::entry(int entry)
{
    // Entries not listed return 0, which as a page number is the header page. For example,
    // entry(4) = 3798 pages makes the data ring 3798 * 512 = 1,944,576 bytes.
    switch (entry) {
    case 0:
        return 4;
    case 1:
        return 200;
    case 3:
        return 204;
    case 4:
        return 3798;
    case 5:
        return 4001;
    case 8:
        return 4004;
    case 9:
        return 4005;
    case 10:
        return 4006;
    case 16:
        return 1;
    default:
        return 0;
    }
}

Dr5VolumeBuilder &Dr5VolumeBuilder::device(std::uint32_t serial, const QByteArray &firmware,
                                           int hardwareVersion, std::uint16_t formatMark)
{
    QByteArray &r = m_image.deviceRecord;
    r.fill('\0');
    // Firmware is cut or zero-padded to exactly 4 bytes; the hardware version is stored plus 1024,
    // all little-endian after the record is cleared.
    r.replace(8, 4, firmware.left(4).leftJustified(4, '\0'));
    LE::putU32(r, 20, serial);
    LE::putU16(r, 24, std::uint16_t(hardwareVersion + 1024));
    LE::putU16(r, 26, formatMark);
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::signature(std::uint16_t signature)
{
    m_signature = signature;
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::diveCount(int count)
{
    m_diveCount = count;
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::dataPosition(std::int64_t ringOffset)
{
    // Wraps the offset into the ring, e.g. ringBytes() + 10 becomes 10.
    m_position = ringOffset % ringBytes();
    return *this;
}

std::int64_t Dr5VolumeBuilder::ringBytes()
{
    return std::int64_t(entry(4)) * kPageSize;
}

void Dr5VolumeBuilder::writeRing(std::int64_t ringOffset, QByteArrayView bytes)
{
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        // Each byte's offset wraps separately, then splits into a page after entry(3) and a byte
        // in that page: offset 1000 lands on page 205, byte 488.
        const std::int64_t at = (ringOffset + k) % ringBytes();
        m_image.pageRef(entry(3) + int(at / kPageSize))[qsizetype(at % kPageSize)] = bytes[k];
    }
}

Dr5VolumeBuilder &Dr5VolumeBuilder::addDive(const X1LogBuilder &log)
{
    QByteArray bytes = log.flashLog();
    const int samplesOffset = log.flashSamplesOffset();
    const int size = log.sampleSize();
    // Samples are big-endian words; the sensor bytes of 22-byte samples keep their own order.
    for (qsizetype at = samplesOffset; at + 1 < bytes.size(); at += 2) {
        // Swapping moves in 2-byte steps from samplesOffset, so in 22-byte samples the pairs at 18
        // and 20 (bytes 18 to 21) are skipped.
        const bool sensorBytes = size == 22 && (at - samplesOffset) % 22 >= 18;
        if (!sensorBytes)
            std::swap(bytes[at], bytes[at + 1]);
    }
    const std::int64_t headerAt = m_position;
    // Both positions are taken before m_position moves; the samples position wraps on its own,
    // since it may fall past the ring's end.
    const std::int64_t samplesAt = (m_position + samplesOffset) % ringBytes();
    writeRing(headerAt, bytes);
    // The next log starts after this one, rounded up to an even offset and wrapped: a 101-byte log
    // at 0 moves the position to 102.
    m_position = (m_position + bytes.size() + 1) / 2 * 2 % ringBytes();

    QByteArray e = log.indexEntry();
    // Page fields hold absolute page numbers and the in-page fields hold word offsets (byte offset
    // / 2): samples at 42 and 44, header at 66 and 68.
    LE::putU16(e, 42, std::uint16_t(entry(3) + samplesAt / kPageSize));
    LE::putU16(e, 44, std::uint16_t(samplesAt % kPageSize / 2));
    LE::putU16(e, 66, std::uint16_t(entry(3) + headerAt / kPageSize));
    LE::putU16(e, 68, std::uint16_t(headerAt % kPageSize / 2));
    // The number is read from the log's own entry before toDeviceEntry reorders its bytes.
    const int number = LE::u16(e, 40) + 1;
    toDeviceEntry(e);
    const int slot = number - 1;
    // Seven 72-byte entries per page, cycling over entry(1) pages from entry(0): slot 15 goes to
    // page 6 at byte 72.
    m_image.pageRef(entry(0) + (slot / 7) % entry(1)).replace((slot % 7) * 72, 72, e);
    m_highest = std::max(m_highest, number);
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::bookmarks(const QByteArray &page444)
{
    // The bookmark bytes are cut or zero-padded to exactly 444.
    m_image.pageRef(entry(8)).replace(0, 444, page444.left(444).leftJustified(444, '\0'));
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::calibration(bool successful, const QByteArray &calib504)
{
    // A successful calibration goes to page entry(9), an unsuccessful one to entry(10); the 504
    // bytes are followed by a little-endian mark at 504.
    QByteArray &page = m_image.pageRef(entry(successful ? 9 : 10));
    page.replace(0, 504, calib504.left(504).leftJustified(504, '\0'));
    LE::putU16(page, 504, 0x6AB2);
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::configuration(std::uint8_t fill)
{
    QByteArray &page = m_image.pageRef(entry(16));
    page.fill(char(fill));
    // The big-endian mark is written after the fill, so it overwrites bytes 4 to 7.
    qToBigEndian<std::uint32_t>(0x45AB9DC2, page.data() + 4);
    return *this;
}

Dr5VolumeBuilder &Dr5VolumeBuilder::configuration(const QByteArray &record)
{
    QByteArray &page = m_image.pageRef(entry(16));
    // A record shorter than a page leaves the rest of the page as it was; a longer one is cut to
    // 512 bytes.
    page.replace(0, std::min<qsizetype>(record.size(), kPageSize), record.left(kPageSize));
    qToBigEndian<std::uint32_t>(0x45AB9DC2, page.data() + 4);
    return *this;
}

Dr5VolumeImage Dr5VolumeBuilder::build() const
{
    // Works on a copy, so the builder can keep adding dives. The count at 32 is m_diveCount when
    // it is 0 or more, otherwise the highest dive number added.
    Dr5VolumeImage image = m_image;
    QByteArray &header = image.pageRef(0);
    header.fill('\0');
    qToBigEndian<std::uint16_t>(std::uint16_t(m_diveCount >= 0 ? m_diveCount : m_highest),
                                header.data() + 32);
    qToBigEndian<std::uint16_t>(m_signature, header.data() + 34);
    return image;
}
