/*
 * Reads fields at fixed byte offsets from the X1's pages through the little-endian readers, and
 * derives from them the flash layout, the sample size, the place of a dive's index entry and
 * plausibility checks. The functions share no state; each takes a view and reads at fixed offsets,
 * so callers must pass views long enough for the largest offset read.
 */
#include "X1Pages.h"

#include "LittleEndian.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace X1Pages {

Identity decodeIdentity(QByteArrayView page)
{
    Identity id;
    id.firmware = page.sliced(8, 4).toByteArray();
    QByteArray serial = page.sliced(12, 12).toByteArray();
    // The serial is cut at its first NUL; with none, all 12 bytes are kept.
    const qsizetype end = serial.indexOf('\0');
    if (end >= 0)
        serial.truncate(end);
    id.serialText = serial;
    id.hardwareVersion = LE::i16(page, 24);
    id.layoutMark = LE::u16(page, 26);
    return id;
}

FlashLayout layoutFor(const Identity &identity)
{
    // Layout 2 only for hardware versions 55 to 99 with layout mark 7: version 60 with mark 7
    // gives 2, with mark 6 gives 1.
    return FlashLayout(
        identity.hardwareVersion >= 55 && identity.hardwareVersion <= 99 && identity.layoutMark == 7 ? 2 : 1);
}

QString digitsOnly(const QByteArray &text)
{
    QString digits;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits += QLatin1Char(c);
    }
    return digits;
}

int firmwareNumber(const QByteArray &firmware)
{
    const QString digits = digitsOnly(firmware);
    // "V1.2" gives "12" and so 12; digits too many for an int also give 0, as toInt fails.
    return digits.isEmpty() ? 0 : digits.toInt();
}

int headerDiveCount(QByteArrayView page)
{
    return LE::u16(page, 12);
}

std::uint16_t headerSignature(QByteArrayView page)
{
    return LE::u16(page, 14);
}

bool signatureValid(std::uint16_t signature, std::uint16_t pin)
{
    // Without a pin, any signature from 0xFA30 to 0xFA3E passes; with pin 100 only 400 does.
    if (pin == 0)
        return signature >= 0xFA30 && signature <= 0xFA3E;
    return int(signature) == int(pin) * 4;
}

IndexEntry decodeIndexEntry(QByteArrayView e)
{
    IndexEntry entry;
    entry.logVersion = LE::u8(e, 1);
    entry.start = LE::u32(e, 4);
    entry.samples = LE::u32(e, 28);
    entry.diveNumberMinus1 = LE::u16(e, 40);
    entry.sampleStartPage = LE::u16(e, 42);
    entry.sampleStartWords = LE::u16(e, 44);
    entry.headerPage = LE::u16(e, 66);
    entry.headerWords = LE::u16(e, 68);
    entry.flags = LE::u8(e, 70);
    return entry;
}

int sampleSize(const IndexEntry &entry)
{
    // With neither of the low two flag bits set, samples are 6 bytes whatever the log version;
    // otherwise version 1 means 18 and bit 2 picks 22.
    if ((entry.flags & 3) == 0)
        return 6;
    if (entry.logVersion == 1)
        return 18;
    return (entry.flags & 4) ? 22 : 18;
}

int indexPageOf(const FlashLayout &layout, int dive)
{
    // The index is a ring: with 7 entries a page and 3 index pages, dive 21 gives 21 / 7 = 3, 3 %
    // 3 = 0, the first index page.
    return layout.page(FlashLayoutEntry::IndexFirst) +
           (dive / kEntriesPerIndexPage) % layout.page(FlashLayoutEntry::IndexPages);
}

int indexOffsetOf(int dive)
{
    // Dive 9 sits at (9 % 7) * 72 = 144.
    return (dive % kEntriesPerIndexPage) * kIndexEntrySize;
}

bool diveHeaderPlausible(QByteArrayView header)
{
    const int kind = LE::u8(header, 0);
    const int gases = LE::u8(header, 3);
    if (kind != 4 && kind != 36 && kind != 42)
        return false;
    if (LE::u8(header, 1) > 2 || LE::u8(header, 2) > 5)
        return false;
    return kind == 4 ? gases == 0 : gases >= 1;
}

bool configurationValid(QByteArrayView page)
{
    const std::uint32_t mark = LE::u32(page, 4);
    // Only these three marks are accepted.
    return mark == 0x389A01A0 || mark == 0x389A01B8 || mark == 0x389A01F0;
}

QDate diveStartDate(std::uint32_t start)
{
    // Start is counted in seconds from midnight UTC, and the date is taken in UTC.
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.addSecs(qint64(start)).date();
}

} // namespace X1Pages
