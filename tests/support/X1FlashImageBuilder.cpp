/*
 * Builds X1 flash images for tests. The constructor writes a default identity page, and the fluent
 * setters fill the index entries, data ring, bookmark, calibration and configuration pages of one
 * X1FlashImage. build() copies that image and stamps the dive count and signature into page 0.
 * Page numbers come from a local table for each layout, not from the code under test. Each addDive
 * writes its log at a running ring position that wraps at the ring's end, so a dataPosition call
 * only affects dives added after it.
 */
#include "X1FlashImageBuilder.h"

#include "LittleEndian.h"

namespace {

// Page numbers by entry for the two X1 layouts, written out here so the fixtures do not lean on the
// code under test.
int layoutEntry(int layout, int entry)
{
    // One table row: an entry number with its page for layout 1 and for layout 2.
    struct Row
    {
        int entry, one, two;
    };
    // As the builder uses them: entry 0 is the first index page, 1 the number of index pages, 3
    // the first data page, 4 the number of data pages, 8 the bookmark page, and 9 and 10 the
    // successful and failed calibration pages.
    static constexpr Row kRows[] = {{0, 6, 7},       {1, 195, 168},   {3, 201, 175},   {4, 3800, 3325},
                                    {5, 4000, 3499}, {8, 4003, 3507}, {9, 4004, 3514}, {10, 4005, 3521}};
    // Any layout other than 2 reads layout 1's column.
    for (const Row &row : kRows) {
        if (row.entry == entry)
            return layout == 2 ? row.two : row.one;
    }
    // An entry missing from the table gives page 0, the header page.
    return 0;
}

} // namespace

X1FlashImageBuilder::X1FlashImageBuilder(int layout) : m_layout(layout)
{
    // A default identity lets even a bare builder produce an image with serial and firmware text.
    identity("123456", "0512");
}

int X1FlashImageBuilder::entry(int entry) const
{
    return layoutEntry(m_layout, entry);
}

X1FlashImageBuilder &X1FlashImageBuilder::identity(const QByteArray &serialText, const QByteArray &firmware,
                                                   std::int16_t hardwareVersion, std::uint16_t layoutMark)
{
    QByteArray &page = m_image.identity;
    // Clearing first means a second identity() call leaves nothing of the first.
    page.fill('\0');
    page.replace(8, 4, firmware.left(4).leftJustified(4, '\0'));
    // The serial is cut to 11 bytes and padded to 12, so at least one zero byte follows it;
    // "123456" is followed by six zeros.
    page.replace(12, 12, serialText.left(11).leftJustified(12, '\0'));
    LE::putI16(page, 24, hardwareVersion);
    LE::putU16(page, 26, layoutMark);
    return *this;
}

X1FlashImageBuilder &X1FlashImageBuilder::signature(std::uint16_t signature)
{
    m_signature = signature;
    return *this;
}

X1FlashImageBuilder &X1FlashImageBuilder::diveCount(int count)
{
    m_diveCount = count;
    return *this;
}

X1FlashImageBuilder &X1FlashImageBuilder::dataPosition(std::int64_t ringOffset)
{
    // Offsets past the ring's end wrap; with layout 1 the ring holds 3800 * 528 = 2,006,400 bytes.
    m_position = ringOffset % ringBytes();
    return *this;
}

std::int64_t X1FlashImageBuilder::ringBytes() const
{
    return std::int64_t(entry(4)) * 528;
}

void X1FlashImageBuilder::writeRing(std::int64_t ringOffset, QByteArrayView bytes)
{
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        // Each byte wraps on its own, so a log that crosses the ring's end continues on the first
        // data page. Four bytes at ringBytes() - 2 fill the last two bytes of the last data page,
        // then bytes 0 and 1 of the first.
        const std::int64_t at = (ringOffset + k) % ringBytes();
        m_image.pageRef(entry(3) + int(at / 528))[qsizetype(at % 528)] = bytes[k];
    }
}

X1FlashImageBuilder &X1FlashImageBuilder::addDive(const X1FlashDive &dive)
{
    const std::int64_t headerAt = m_position;
    // Taken before m_position moves, because the samples' place is relative to this dive's header.
    const std::int64_t samplesAt = (m_position + dive.samplesOffset) % ringBytes();
    writeRing(headerAt, dive.log);
    // The next log starts on the first even byte after this one. At position 100, a 37-byte log
    // moves it to 138 and a 36-byte log moves it to 136.
    m_position = (m_position + dive.log.size() + 1) / 2 * 2 % ringBytes();

    // An entry given at full size keeps the fields the builder does not set; otherwise those
    // fields stay zero.
    QByteArray e = dive.entry.size() == 72 ? dive.entry : QByteArray(72, '\0');
    LE::putU8(e, 1, dive.logVersion);
    LE::putU32(e, 4, dive.start);
    LE::putU32(e, 8, dive.end);
    LE::putU32(e, 16, dive.duration);
    LE::putU32(e, 28, dive.samples);
    LE::putU16(e, 40, std::uint16_t(dive.number - 1));
    // Positions are stored as a page number and a 16-bit word offset within the page, which is why
    // ring positions stay even. Samples at ring byte 1060 give page entry(3) + 2 and word 2.
    LE::putU16(e, 42, std::uint16_t(entry(3) + samplesAt / 528));
    LE::putU16(e, 44, std::uint16_t(samplesAt % 528 / 2));
    LE::putU16(e, 66, std::uint16_t(entry(3) + headerAt / 528));
    LE::putU16(e, 68, std::uint16_t(headerAt % 528 / 2));
    LE::putU8(e, 70, dive.flags);
    const int slot = dive.number - 1;
    // Each index page holds seven 72-byte entries. The page index wraps at the number of index
    // pages, so later dives overwrite earlier pages. In layout 1, dive 9 (slot 8) lands on page 7
    // at byte 72.
    const int page = entry(0) + (slot / 7) % entry(1);
    m_image.pageRef(page).replace((slot % 7) * 72, 72, e);
    // The highest number added is the default dive count.
    m_highest = std::max(m_highest, dive.number);
    return *this;
}

X1FlashImageBuilder &X1FlashImageBuilder::bookmarks(const QByteArray &page444)
{
    m_image.pageRef(entry(8)).replace(0, 444, page444.left(444).leftJustified(444, '\0'));
    return *this;
}

X1FlashImageBuilder &X1FlashImageBuilder::calibration(bool successful, const QByteArray &calib504,
                                                      std::uint8_t index)
{
    // The successful and failed calibrations go to separate pages.
    QByteArray &page = m_image.pageRef(entry(successful ? 9 : 10));
    page.replace(0, 504, calib504.left(504).leftJustified(504, '\0'));
    LE::putU16(page, 504, 0x6AB2);
    LE::putU8(page, 506, index);
    return *this;
}

X1FlashImageBuilder &X1FlashImageBuilder::configuration(std::uint32_t mark, std::uint8_t fill)
{
    // Page 2 is the configuration page in both layouts.
    QByteArray &page = m_image.pageRef(2);
    page.fill(char(fill));
    LE::putU32(page, 4, mark);
    return *this;
}

X1FlashImage X1FlashImageBuilder::build() const
{
    // Works on a copy, so build() can run repeatedly and later setter calls do not change images
    // already built.
    X1FlashImage image = m_image;
    QByteArray &header = image.pageRef(0);
    // A count set with diveCount() (>= 0) wins. The default of -1 falls back to the highest dive
    // number added.
    LE::putU16(header, 12, std::uint16_t(m_diveCount >= 0 ? m_diveCount : m_highest));
    LE::putU16(header, 14, m_signature);
    return image;
}

X1FlashDive X1FlashImageBuilder::dive(const X1LogBuilder &log)
{
    X1FlashDive dive;
    // The fields are read back from the log's own index entry, so the flash entry matches the log
    // header. The stored 0-based number becomes 1-based again.
    dive.entry = log.indexEntry();
    dive.logVersion = LE::u8(dive.entry, 1);
    dive.start = LE::u32(dive.entry, 4);
    dive.end = LE::u32(dive.entry, 8);
    dive.duration = LE::u32(dive.entry, 16);
    dive.samples = LE::u32(dive.entry, 28);
    dive.number = LE::u16(dive.entry, 40) + 1;
    dive.flags = LE::u8(dive.entry, 70);
    dive.log = log.flashLog();
    dive.samplesOffset = log.flashSamplesOffset();
    return dive;
}

X1LogBuilder X1FlashImageBuilder::exampleLog(int number, int samples)
{
    const int kind = number % 3;
    X1LogBuilder log;
    // Kind 0 gets a 36-byte settings block. Kind 2 gets gas kind 0, which means 6-byte samples,
    // and its gases are dropped when the log is built. Kind 1 sets the sensor flag for 22-byte
    // samples.
    log.diveNumber(number)
        .identity("123456-0512")
        .start(QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addDays(number - 1))
        .periodIndex(4) // 5 s
        .waterType(number % 6)
        .settingsLength(kind == 0 ? 36 : 42)
        .gasKind(kind == 2 ? 0 : 1)
        .sensorFlag(kind == 1)
        .gas({.n2 = 79, .tableIndex = 0})
        .gas({.n2 = 44, .he = 35, .tableIndex = 1});
    for (int k = 0; k < samples; ++k) {
        X1Sample s;
        // The values derive from k and the number only, so checks can recompute them. Depths range
        // from 150 to 4049 cm.
        s.depthCm = 150 + (k * 53 + number * 29) % 3900;
        s.temp = 120 + (k + number) % 90;
        s.minutes = (k * 7 + number) % 99;
        s.gasSlot = k % 2;
        // Every 17th sample, starting with the first, carries the error bits 0x10.
        s.errors = k % 17 == 0 ? 0x10 : 0;
        if (kind == 1) {
            s.setpoint = 130;
            s.sensor = {0x70, std::uint8_t(120 + k % 20), std::uint8_t(125 + number % 10), 130};
        }
        log.sample(s);
    }
    return log;
}

std::vector<X1LogBuilder> X1FlashImageBuilder::addExampleDives(int count, int samples)
{
    std::vector<X1LogBuilder> logs;
    // Numbering starts at 1, so logs[n - 1] is dive n.
    for (int n = 1; n <= count; ++n) {
        logs.push_back(exampleLog(n, samples));
        addDive(logs.back());
    }
    return logs;
}
