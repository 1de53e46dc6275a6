/*
 * Reads fields of descrambled DR5/VUR data and converts its big-endian structures into the
 * little-endian forms the X1 code reads. Header counts and signatures are read big-endian straight
 * from the page. Index entries are swapped in place, and the configuration mark is swapped in a
 * copy. Sample words in a dive image are swapped from the position sampleStart finds.
 */
#include "Dr5Pages.h"

#include "LittleEndian.h"

#include <QtEndian>

#include <algorithm>
#include <utility>

namespace Dr5Pages {

DeviceRecord decodeDeviceRecord(QByteArrayView record)
{
    DeviceRecord r;
    // Bytes 8 to 11 hold the firmware text; the later fields read little-endian because
    // deviceRecord has already swapped them.
    r.firmware = record.sliced(8, 4).toByteArray();
    r.serialNumber = LE::u32(record, 20);
    r.hardwareVersion = int(LE::u16(record, 24)) - 1024;
    r.formatMark = LE::u16(record, 26);
    return r;
}

int headerDiveCount(QByteArrayView page)
{
    return qFromBigEndian<std::uint16_t>(page.data() + 32);
}

std::uint16_t headerSignature(QByteArrayView page)
{
    return qFromBigEndian<std::uint16_t>(page.data() + 34);
}

bool signatureValid(std::uint16_t signature, std::uint16_t pin)
{
    // With no PIN the fixed signature must match; otherwise the signature must be four times the
    // PIN, e.g. PIN 1234 needs 4936.
    return pin == 0 ? signature == kSignature : int(signature) == int(pin) * 4;
}

void convertIndexEntry(char *entry)
{
    auto *e = reinterpret_cast<uchar *>(entry);
    auto swap16 = [e](int at) {
        qToLittleEndian(qFromBigEndian<std::uint16_t>(e + at), e + at);
    };
    // Bytes 2-3 form one 16-bit field, bytes 4 to 31 seven 32-bit fields, and bytes 32 to 69
    // nineteen 16-bit fields; bytes 0-1 are left as they are.
    swap16(2);
    for (int at = 4; at <= 28; at += 4)
        qToLittleEndian(qFromBigEndian<std::uint32_t>(e + at), e + at);
    for (int at = 32; at <= 68; at += 2)
        swap16(at);
    // Runs after the swap, so the shift applies to the already little-endian words at 4 and 8.
    for (const int at : {4, 8})
        qToLittleEndian(qFromLittleEndian<std::uint32_t>(e + at) - kEpochShift, e + at);
}

void convertIndexPage(char *page)
{
    for (int k = 0; k < X1Pages::kEntriesPerIndexPage; ++k)
        convertIndexEntry(page + k * X1Pages::kIndexEntrySize);
}

bool configurationValid(QByteArrayView page)
{
    // LE::u32 reads the stored mark byte-reversed, so it is swapped before the comparison.
    return qbswap(LE::u32(page, 4)) == kConfigMark;
}

QByteArray configRecord(QByteArrayView page)
{
    // The record keeps its mark in the order the report reads it.
    QByteArray record = page.first(kConfigSize).toByteArray();
    LE::putU32(record, 4, qbswap(LE::u32(page, 4)));
    return record;
}

qsizetype sampleStart(const FlashLayout &layout, const X1Pages::IndexEntry &entry, qsizetype headerAt,
                      int pageSize)
{
    const int ringPages = layout.page(FlashLayoutEntry::DataPages);
    // Header and sample pages lie in a ring of data pages, so a lower sample page has wrapped;
    // e.g. with 3798 data pages, header page 3790 and sample page 5 give 13 pages. Word offsets
    // count 2 bytes each.
    int pages = entry.sampleStartPage - entry.headerPage;
    if (pages < 0)
        pages += ringPages;
    return headerAt + qsizetype(pages) * pageSize +
           2 * (qsizetype(entry.sampleStartWords) - entry.headerWords);
}

void swapSampleWords(QByteArray &image, qsizetype start, const X1Pages::IndexEntry &entry)
{
    if (start < 0 || start >= image.size())
        return;
    char *bytes = image.data();
    // Swaps each byte pair from start to the end of the image; a final odd byte stays where it is.
    for (qsizetype at = start; at + 1 < image.size(); at += 2)
        std::swap(bytes[at], bytes[at + 1]);
    // For 22-byte samples only, bytes 18-21 of each whole sample, up to entry.samples, are swapped
    // back.
    if (X1Pages::sampleSize(entry) != 22)
        return;
    for (std::uint32_t k = 0; k < entry.samples; ++k) {
        const qsizetype sample = start + qsizetype(k) * 22;
        if (sample + 22 > image.size())
            break;
        std::swap(bytes[sample + 18], bytes[sample + 19]);
        std::swap(bytes[sample + 20], bytes[sample + 21]);
    }
}

} // namespace Dr5Pages
