/*
 * Helpers for assembling a dive image: its expected size, the device text field, an end-time
 * repair on the raw index entry, a zero-padding write, and page arithmetic on the data ring, which
 * runs from DataFirst to DataLast and wraps by subtracting DataPages.
 */
#include "X1DiveImage.h"

#include "LittleEndian.h"

#include <cstring>

namespace X1DiveImage {

using namespace FlashLayoutEntry;

qsizetype expectedSize(const X1Pages::IndexEntry &entry, int gasEntries, int base)
{
    const qsizetype s = X1Pages::sampleSize(entry);
    // Low two flag bits zero means no gas table; otherwise 6 bytes per gas entry precede the
    // samples. Base 570, 3 gas entries, 100 samples of 8 bytes: 570 + 18 + 800 = 1388.
    if ((entry.flags & 3) == 0)
        return base + s * qsizetype(entry.samples);
    return base + 6 * gasEntries + s * qsizetype(entry.samples);
}

QByteArray deviceText(const QString &serial, const QByteArray &firmware)
{
    QByteArray text = serial.toLatin1() + '-' + firmware;
    // Cut to 15 bytes so the last byte is always zero; shorter text is zero-padded to 16.
    text.truncate(kDeviceTextSize - 1);
    text.append(QByteArray(kDeviceTextSize - text.size(), '\0'));
    return text;
}

void repairEndTime(QByteArray &entryBytes)
{
    const std::uint32_t start = LE::u32(entryBytes, 4);
    const std::uint32_t end = LE::u32(entryBytes, 8);
    const std::uint32_t duration = LE::u32(entryBytes, 16);
    // Little-endian u32s at 4, 8 and 16: start 1000, end 500, duration 60 gives end 1060; the sum
    // wraps modulo 2^32.
    if (end < start && start != 0 && duration != 0)
        LE::putU32(entryBytes, 8, start + duration);
}

void writeAt(QByteArray &image, qsizetype offset, QByteArrayView bytes)
{
    if (offset + bytes.size() > image.size())
        image.resize(offset + bytes.size(), '\0');
    std::memcpy(image.data() + offset, bytes.data(), size_t(bytes.size()));
}

int nextDataPage(const FlashLayout &layout, int page)
{
    int next = page + 1;
    while (next > layout.page(DataLast))
        next -= layout.page(DataPages);
    return next;
}

int diveEndPage(const FlashLayout &layout, const X1Pages::IndexEntry &entry, int pageSize)
{
    std::int64_t end =
        entry.sampleStartPage + std::int64_t(entry.samples) * X1Pages::sampleSize(entry) / pageSize + 2;
    while (end > layout.page(DataLast))
        end -= layout.page(DataPages);
    return int(end);
}

bool fitsDataRing(const FlashLayout &layout, const X1Pages::IndexEntry &entry, int pageSize)
{
    const int first = layout.page(DataFirst);
    const int last = layout.page(DataLast);
    const std::int64_t ringBytes = std::int64_t(layout.page(DataPages)) * pageSize;
    if (entry.headerPage < first || entry.headerPage > last)
        return false;
    if (entry.sampleStartPage < first || entry.sampleStartPage > last)
        return false;
    // Sample bytes must stay below one full ring's bytes.
    if (std::int64_t(entry.samples) * X1Pages::sampleSize(entry) >= ringBytes)
        return false;
    const int end = diveEndPage(layout, entry, pageSize);
    return end >= first && end <= last;
}

} // namespace X1DiveImage
