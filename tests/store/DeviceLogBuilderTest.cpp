// The builders are checked against the documented offsets directly, so that a builder fault cannot hide
// behind the same fault in the loader.
#include "DiveFileBuilder.h"
#include "TdcLogBuilder.h"
#include "X1LogBuilder.h"

#include "DiveStream.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

namespace {

// Builds one X1 dive file through the chained setters and reads the bytes back at fixed offsets.
TEST(DeviceLogBuilders, X1LayoutOffsets)
{
    const QByteArray payload =
        X1LogBuilder()
            .version(3)
            .sensorFlag()
            .imperial()
            .gasKind(2)
            .periodIndex(5)
            .surfacePressure(0x3F2)
            .diveNumber(7)
            .identity("4711-2.13")
            .settingsLength(40)
            .waterType(3)
            .decoModel(5, 2)
            .cns(11, 22)
            .battery(201, 199)
            .gradientFactors(35, 75)
            .gas({.n2 = 44, .he = 35, .gasSet = 1, .tableIndex = 21})
            .sample({.depthCm = 0x1234, .temp = -15, .gasSlot = 21, .sensor = {1, 2, 3, 4}})
            .diveFile()
            .payload();
    // The size adds up the blocks: 344 bytes before the settings, the 40-byte settings block
    // requested by settingsLength(40), one 6-byte gas entry at 384 and one 22-byte sample at 390.
    // That makes 412 bytes in all.
    ASSERT_EQ(payload.size(), 256 + 72 + 16 + 40 + 6 + 22);
    EXPECT_EQ(LE::u8(payload, 257), 3);
    EXPECT_EQ(LE::u16(payload, 258), 0x3F2);
    EXPECT_EQ(LE::i32(payload, 284), 1);
    EXPECT_EQ(LE::u16(payload, 290), 0x1234);
    EXPECT_EQ(LE::u16(payload, 296), 6);
    EXPECT_EQ(LE::u8(payload, 326), 0x80 | 0x04 | 0x02);
    EXPECT_EQ(LE::u8(payload, 327), 5);
    EXPECT_EQ(QByteArray(payload.constData() + 328), QByteArray("4711-2.13"));
    EXPECT_EQ(LE::u8(payload, 344), 40);
    EXPECT_EQ(LE::u8(payload, 346), 3);
    EXPECT_EQ(LE::u8(payload, 347), 1);
    EXPECT_EQ(LE::u8(payload, 349), 0x25);
    // Settings fields are checked relative to the block start at 344: the first CNS value at +32,
    // the second battery value at +35 and the second gradient factor at +37.
    EXPECT_EQ(LE::u8(payload, 344 + 32), 11);
    EXPECT_EQ(LE::u8(payload, 344 + 35), 199);
    EXPECT_EQ(LE::u8(payload, 344 + 37), 75);
    // The gas entry fills the six bytes between the end of the settings block and the sample.
    EXPECT_EQ(payload.mid(384, 6), QByteArray("\x00\x2C\x23\x00\x01\x15", 6));
    const qsizetype sample = 390;
    EXPECT_EQ(LE::u16(payload, sample), 0x1234);
    EXPECT_EQ(LE::i16(payload, sample + 2), -15);
    // Within the sample, gas slot 21 is stored shifted two bits left, and the four sensor values
    // follow as single bytes at +18.
    EXPECT_EQ(LE::u16(payload, sample + 10), 99 << 2);
    EXPECT_EQ(LE::u8(payload, sample + 14), 21 << 2);
    EXPECT_EQ(payload.mid(sample + 18, 4), QByteArray("\x01\x02\x03\x04", 4));
}

TEST(DeviceLogBuilders, TdcLayoutOffsets)
{
    // The TDC builder places a configuration record between two samples, so the record count at
    // 288 includes it.
    const QByteArray payload = TdcLogBuilder()
                                   .version(2)
                                   .gasKind(3)
                                   .diveNumber(300)
                                   .periodSeconds(4)
                                   .imperial(true, true)
                                   .sensors()
                                   .timeZoneQuarters(-8)
                                   .firmware(1207)
                                   .noClosingValues()
                                   .cns(9, 44)
                                   .waterType(2)
                                   .decoModel(5)
                                   .surfacingGradientFactor(85)
                                   .gas({.n2 = 79, .gasSet = 3})
                                   .sample({.depthCm = 0x0102})
                                   .config(2)
                                   .sample({.temp = 0x0304})
                                   .diveFile()
                                   .payload();
    // Header fields sit at fixed offsets from 256, and each one is checked against the setter
    // above that fills it.
    EXPECT_EQ(LE::u8(payload, 256), 2);
    EXPECT_EQ(LE::u8(payload, 257), 3);
    EXPECT_EQ(LE::i32(payload, 260), 300);
    EXPECT_EQ(LE::u8(payload, 272), 4);
    EXPECT_EQ(LE::u8(payload, 273), 0x11);
    EXPECT_EQ(LE::u8(payload, 274), 1);
    // The time zone is stored as a signed byte, so it is read back through int8_t to compare with
    // -8.
    EXPECT_EQ(std::int8_t(LE::u8(payload, 275)), -8);
    EXPECT_EQ(LE::u16(payload, 278), 1207);
    EXPECT_EQ(LE::i32(payload, 288), 4); // sample, configuration, sample, end
    // noClosingValues leaves this 16-bit field with all bits set.
    EXPECT_EQ(LE::u16(payload, 298), 0xFFFF);
    EXPECT_EQ(LE::u8(payload, 316), 44);
    EXPECT_EQ(LE::u8(payload, 342), 2);
    EXPECT_EQ(LE::u8(payload, 344), 5);
    EXPECT_EQ(LE::u8(payload, 360), 85);
    EXPECT_EQ(LE::u8(payload, 368), 1);
    // One gas entry ends at 376, so the records start at 376: mask 1 << 4 (depth under mapping 1).
    EXPECT_EQ(payload.mid(376), QByteArray("\x10\x00\x02\x01"
                                           "\x1A\xDA\x02\x00"
                                           "\x10\x00\x04\x03"
                                           "\x2A\xDA",
                                           14));
}

// A dive file joins a 256-byte description field, zero-padded after the text (5 + 251 bytes), to
// the log bytes. Its name drops the dash from the serial and pads it to eight digits.
TEST(DeviceLogBuilders, DiveFiles)
{
    const DiveFileBuilder file =
        DiveFileBuilder(QByteArray("log")).description("notes").serial(QStringLiteral("12-345"));
    EXPECT_EQ(file.fileName(), QStringLiteral("00012345_001_12-Mar-2024.nrdive"));
    EXPECT_EQ(file.payload(), QByteArray("notes") + QByteArray(251, '\0') + QByteArray("log"));
    // bytes() seals the payload and UnsealDiveStream undoes that in place, so the round trip must
    // give back the payload exactly.
    QByteArray sealed = file.bytes();
    EXPECT_TRUE(sealed.endsWith("\xB5\xAE\xE7\x61"));
    UnsealDiveStream(sealed);
    EXPECT_EQ(sealed, file.payload());
    // After plain(), bytes() returns the payload unchanged.
    EXPECT_EQ(DiveFileBuilder(file).plain().bytes(), file.payload());
}

} // namespace
