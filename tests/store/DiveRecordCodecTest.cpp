/*
 * Pins the binary layouts written by DiveRecordCodec: a 385-byte header, a 92-byte sample, a
 * 32-byte tank size and a 256-byte bail swap list. A memcpy reader checks them at fixed offsets.
 * Each test encodes known values, checks the bytes, and decodes back to prove the round trip. The
 * image test checks that an image is the header plus two samples and that short input yields no
 * value.
 */
#include "DiveRecordCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Independent reader: a field at its documented offset.
template<typename T> T at(const QByteArray &b, int offset)
{
    // memcpy avoids misaligned reads, since fields sit at odd offsets such as 293 and 313.
    T v;
    std::memcpy(&v, b.constData() + offset, sizeof(T));
    return v;
}

TDiveData sampleHeader()
{
    // Every field gets a distinct, non-default value, so a field written at the wrong offset shows
    // up. DC_Model -1 and Errors with only the top bit set test signed and high-bit values.
    TDiveData d;
    // Copies 24 characters without a terminator. The check on byte 24 expects a zero after them.
    std::memcpy(d.Description.data(), "\"Wreck, north side\",calm", 24);
    d.Version = 7;
    d.DiveNumber = 123;
    d.SegCount = 42;
    d.Units_Imperial = 1;
    d.Temp_Imperial = 1;
    d.GFLo = 30;
    d.GFHi = 85;
    d.VPMConserve = 2;
    d.DecoModel = 4;
    d.DC_sn = "1234-5678: TDC-3";
    d.DC_Model = -1;
    d.DiveStartTime = 42009.75;
    d.DiveEndTime = 42009.8125;
    d.SurfInt = 4320;
    d.DiveTime = 90;
    d.BatteryVoltStart = 200;
    d.BatteryVoltEnd = 190;
    d.CNSStart = 3;
    d.CNSEnd = 255;
    d.Elevation = 1013.0f;
    d.MaxDepth = 30.2f;
    d.Errors = 0x80000000u;
    return d;
}

} // namespace

TEST(DiveRecordCodec, HeaderFieldsSitAtTheirOffsets)
{
    const QByteArray b = DiveRecordCodec::encodeDiveData(sampleHeader());
    ASSERT_EQ(b.size(), 385);
    EXPECT_EQ(QByteArray(b.constData(), 24), QByteArray("\"Wreck, north side\",calm"));
    EXPECT_EQ(b[24], '\0');
    EXPECT_EQ(at<qint32>(b, 256), 7);
    EXPECT_EQ(at<qint32>(b, 260), 123);
    EXPECT_EQ(at<qint32>(b, 264), 42);
    EXPECT_EQ(at<qint32>(b, 268), 1);
    EXPECT_EQ(at<qint32>(b, 272), 1);
    EXPECT_EQ(at<qint32>(b, 276), 30);
    EXPECT_EQ(at<qint32>(b, 280), 85);
    EXPECT_EQ(at<qint32>(b, 284), 2);
    EXPECT_EQ(at<qint32>(b, 288), 4);
    // A length byte precedes the serial: 16 here for the 16-character text, which then runs to
    // offset 309.
    EXPECT_EQ(quint8(b[292]), 16);
    EXPECT_EQ(QByteArray(b.constData() + 293, 16), QByteArray("1234-5678: TDC-3"));
    EXPECT_EQ(at<qint32>(b, 309), -1);
    EXPECT_EQ(at<double>(b, 313), 42009.75);
    EXPECT_EQ(at<double>(b, 321), 42009.8125);
    EXPECT_EQ(at<qint32>(b, 329), 4320);
    EXPECT_EQ(at<qint32>(b, 333), 90);
    EXPECT_EQ(at<qint32>(b, 337), 200);
    EXPECT_EQ(at<qint32>(b, 341), 190);
    EXPECT_EQ(at<qint16>(b, 345), 3);
    EXPECT_EQ(at<qint16>(b, 347), 255);
    EXPECT_EQ(at<float>(b, 349), 1013.0f);
    EXPECT_EQ(at<float>(b, 353), 30.2f);
    EXPECT_EQ(at<quint32>(b, 357), 0x80000000u);
    // The last 24 bytes, 361 to 384, are zero because sampleHeader sets nothing there.
    EXPECT_EQ(at<quint64>(b, 361), 0u);
    EXPECT_EQ(at<quint64>(b, 369), 0u);
    EXPECT_EQ(at<quint32>(b, 377), 0u);
    EXPECT_EQ(at<quint32>(b, 381), 0u);

    EXPECT_EQ(DiveRecordCodec::encodeDiveData(DiveRecordCodec::decodeDiveData(b)), b);
}

TEST(DiveRecordCodec, LongSerialIsCutAt16AndOversizedLengthByteClamped)
{
    TDiveData d;
    d.DC_sn = "12345678901234567890";
    QByteArray b = DiveRecordCodec::encodeDiveData(d);
    // A 20-character serial is stored with length 16, and only its first 16 characters are
    // written.
    EXPECT_EQ(quint8(b[292]), 16);
    b[292] = char(200); // a hostile length byte never reads past the field
    EXPECT_EQ(DiveRecordCodec::decodeDiveData(b).DC_sn, QByteArray("1234567890123456"));
}

TEST(DiveRecordCodec, SampleFieldsSitAtTheirOffsets)
{
    TDiveSeg s;
    float f = 1.0f;
    // The thirteen floats get 1 to 13 in declaration order, so float i must sit at offset 4 * i.
    for (float *field : {&s.Depth, &s.FO2, &s.FN2, &s.FHe, &s.SP, &s.InfO2, &s.InfN2, &s.InfHe, &s.ppO2,
                         &s.ppN2, &s.ppHe, &s.FirstStopDepth, &s.WaterTemp})
        *field = f++;
    s.TTS = 14;
    s.NDL = 15;
    s.FirstStopTime = 16;
    s.CircuitType = ctNone;
    s.ErrorFlags = 0xBEEF;
    const QByteArray b = DiveRecordCodec::encodeDiveSeg(s);
    ASSERT_EQ(b.size(), 92);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(at<float>(b, 4 * i), float(i + 1)) << "float field " << i;
    EXPECT_EQ(at<qint32>(b, 52), 14);
    EXPECT_EQ(at<qint32>(b, 56), 15);
    EXPECT_EQ(at<qint32>(b, 60), 16);
    EXPECT_EQ(at<quint32>(b, 64), 2u); // the enum byte and zero padding
    EXPECT_EQ(at<quint32>(b, 68), 0xBEEFu);
    // Bytes 72 to 91 are zero filler.
    for (int o = 72; o < 92; o += 4)
        EXPECT_EQ(at<quint32>(b, o), 0u);
    EXPECT_EQ(DiveRecordCodec::decodeDiveSeg(b), s);
}

TEST(DiveRecordCodec, BracketAndImage)
{
    const TDiveSeg bracket = surfaceBracket();
    const QByteArray b = DiveRecordCodec::encodeDiveSeg(bracket);
    // By the float order above, offsets 4, 8, 16 and 32 are FO2, FN2, SP and ppO2.
    EXPECT_EQ(at<float>(b, 4), 0.209f);
    EXPECT_EQ(at<float>(b, 8), 0.791f);
    EXPECT_EQ(at<float>(b, 16), 0.0f);
    EXPECT_EQ(at<float>(b, 32), 0.209f);

    // No samples: SegCount 0, yet the image holds both brackets.
    TSWDive dive;
    dive.Segment = {bracket, bracket};
    const QByteArray image = DiveRecordCodec::encodeImage(dive);
    // 385 + 184 is the header plus two 92-byte samples.
    EXPECT_EQ(image.size(), 385 + 184);
    const auto back = DiveRecordCodec::decodeImage(image);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Info.SegCount, 0);
    EXPECT_EQ(back->Segment.size(), 2u);
    // One byte short of the image, or a bare 100 bytes, gives no value.
    EXPECT_FALSE(DiveRecordCodec::decodeImage(image.first(image.size() - 1)).has_value());
    EXPECT_FALSE(DiveRecordCodec::decodeImage(image.first(100)).has_value());
}

TEST(DiveRecordCodec, TankSizeAndBailSwap)
{
    TTankSize t{QStringLiteral("AL80 double tank"), 11.1f, true, 207.0f, 5};
    const QByteArray b = DiveRecordCodec::encodeTankSize(t);
    ASSERT_EQ(b.size(), 32);
    // The 16-character name is stored with length 15 at byte 0, so the decoded name loses its last
    // character.
    EXPECT_EQ(quint8(b[0]), 15);
    EXPECT_EQ(at<float>(b, 16), 11.1f);
    EXPECT_EQ(b[20], '\1');
    EXPECT_EQ(at<float>(b, 24), 207.0f);
    EXPECT_EQ(at<quint32>(b, 28), 5u);
    EXPECT_EQ(DiveRecordCodec::decodeTankSize(b).Name, QStringLiteral("AL80 double tan"));

    TBailSwap list;
    list[0] = {1, 120};
    list[1] = {kBailSwapEnd, 0};
    const QByteArray l = DiveRecordCodec::encodeBailSwap(list);
    ASSERT_EQ(l.size(), 256);
    EXPECT_EQ(at<qint32>(l, 0), 1);
    EXPECT_EQ(at<qint32>(l, 4), 120);
    // kBailSwapEnd is written as 255 in the third dword.
    EXPECT_EQ(at<qint32>(l, 8), 255);
    EXPECT_EQ(DiveRecordCodec::decodeBailSwap(l), list);
}
