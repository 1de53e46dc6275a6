#pragma once

#include "X1FlashImage.h"
#include "X1LogBuilder.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// One dive as the X1 keeps it: the index entry's fields and the log bytes from the dive header on
// (settings block, gas table, samples), which the image builder places in the data ring without
// looking inside them. X1FlashImageBuilder::dive() makes one from a device log.
struct X1FlashDive
{
    int number = 1;          // 1-based
    std::uint32_t start = 0; // seconds since 2000-01-01
    std::uint32_t end = 0;
    std::uint32_t duration = 0;
    std::uint8_t logVersion = 2;
    std::uint8_t flags = 1; // bits 0-1 sample kind, bit 2 22-byte samples
    std::uint32_t samples = 0;
    QByteArray log;        // starts with the 36-byte dive header
    int samplesOffset = 0; // where the samples begin in log (even)
    QByteArray entry;      // optional 72-byte entry; the builder sets the fields it places
};

// Flash images of an X1 for layouts 1 and 2: identity, header page, index ring, data ring (with
// wrap-around), bookmark, calibration and configuration pages.
class X1FlashImageBuilder
{
public:
    explicit X1FlashImageBuilder(int layout = 1);

    X1FlashImageBuilder &identity(const QByteArray &serialText, const QByteArray &firmware,
                                  std::int16_t hardwareVersion = 0, std::uint16_t layoutMark = 0);
    X1FlashImageBuilder &signature(std::uint16_t signature); // default 0xFA30
    X1FlashImageBuilder &diveCount(int count);               // default: the highest dive added
    // Byte position in the data ring (0 = start of the first data page) where the next log goes.
    X1FlashImageBuilder &dataPosition(std::int64_t ringOffset);
    X1FlashImageBuilder &addDive(const X1FlashDive &dive);
    X1FlashImageBuilder &addDive(const X1LogBuilder &log) { return addDive(dive(log)); }
    X1FlashImageBuilder &bookmarks(const QByteArray &page444);
    X1FlashImageBuilder &calibration(bool successful, const QByteArray &calib504, std::uint8_t index = 0);
    X1FlashImageBuilder &configuration(std::uint32_t mark = 0x389A01A0, std::uint8_t fill = 0x5A);

    X1FlashImage build() const;
    int layout() const { return m_layout; }
    int entry(int entry) const;

    // The flash form of a device log: its entry, its log from the settings block on.
    static X1FlashDive dive(const X1LogBuilder &log);
    // A plausible dive with its samples drawn from its number. The number also picks the sample kind:
    // n % 3 == 1 gives 22-byte samples with sensor readings, n % 3 == 2 6-byte samples without a gas
    // table, otherwise 18-byte samples. Starts at 09:00 on the n-th day of 2024.
    static X1LogBuilder exampleLog(int number, int samples);
    // Adds dives 1 to count made by exampleLog; returns their logs for the checks.
    std::vector<X1LogBuilder> addExampleDives(int count, int samples);

private:
    void writeRing(std::int64_t ringOffset, QByteArrayView bytes);
    std::int64_t ringBytes() const;

    int m_layout;
    X1FlashImage m_image;
    std::uint16_t m_signature = 0xFA30;
    int m_diveCount = -1;
    int m_highest = 0;
    std::int64_t m_position = 0;
};
