#pragma once

#include "Dr5VolumeImage.h"
#include "X1LogBuilder.h"

#include <QByteArray>

#include <cstdint>

// DR5/VUR volumes in flash layout 3: device record, header page, big-endian index ring, data ring
// (with wrap-around) holding the logs with their samples in the device's byte order, bookmark,
// calibration and configuration pages. Dives come from the X1/DR5 log builder.
class Dr5VolumeBuilder
{
public:
    Dr5VolumeBuilder();

    Dr5VolumeBuilder &device(std::uint32_t serial, const QByteArray &firmware, int hardwareVersion = 3,
                             std::uint16_t formatMark = 0xF5AB);
    Dr5VolumeBuilder &signature(std::uint16_t signature); // default 0xC39B
    Dr5VolumeBuilder &diveCount(int count);               // default: the highest dive added
    // Byte position in the data ring (0 = start of the first data page) where the next log goes.
    Dr5VolumeBuilder &dataPosition(std::int64_t ringOffset);
    Dr5VolumeBuilder &addDive(const X1LogBuilder &log);
    Dr5VolumeBuilder &bookmarks(const QByteArray &page444);
    Dr5VolumeBuilder &calibration(bool successful, const QByteArray &calib504);
    Dr5VolumeBuilder &configuration(std::uint8_t fill = 0x5A);
    // A configuration record as the report reads it (its mark is set here, in the device's order).
    Dr5VolumeBuilder &configuration(const QByteArray &record);

    Dr5VolumeImage build() const;
    // Page numbers of layout 3 by entry, written out here so the fixtures do not lean on the code
    // under test.
    static int entry(int entry);
    static constexpr int kPageSize = 512;

private:
    void writeRing(std::int64_t ringOffset, QByteArrayView bytes);
    static std::int64_t ringBytes();

    Dr5VolumeImage m_image;
    std::uint16_t m_signature = 0xC39B;
    int m_diveCount = -1;
    int m_highest = 0;
    std::int64_t m_position = 0;
};
