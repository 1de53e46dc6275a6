/*
 * Tests the fixed 384-byte little-endian layout of a dive summary record. The tests check that
 * encode puts each field at its own offset and that decode gives back an equal record. They also
 * check that overlong texts are cut to their field widths, and that a record whose length bytes
 * are too large and whose notes have no terminator is still read only inside its fields. Offsets
 * are checked with readers written here, so a fault in the record's own byte helpers cannot hide
 * itself.
 */
#include "DiveSummaryRecord.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An independent reader: plain memcpy at the documented offsets, no shared helper.
template<typename T> T at(const QByteArray &b, int offset)
{
    T value;
    std::memcpy(&value, b.constData() + offset, sizeof(T));
    // memcpy works at any alignment, such as offset 5. qFromLittleEndian then turns the stored
    // byte order into host order, and on a little-endian host it changes nothing.
    return qFromLittleEndian(value);
}

float f32At(const QByteArray &b, int offset)
{
    // The float is read as its 32-bit pattern and copied into a float. EXPECT_EQ then compares
    // exact bits, not a tolerance.
    const quint32 bits = at<quint32>(b, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

double f64At(const QByteArray &b, int offset)
{
    const quint64 bits = at<quint64>(b, offset);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// Every field gets a distinct non-zero value, so a field written at the wrong offset shows up as a
// mismatch.
DiveSummaryRecord sample()
{
    DiveSummaryRecord r;
    r.Name = QStringLiteral("00012345_007_05-Jan-2015");
    r.DC_sn = "12345";
    r.DiveNumber = 7;
    r.DiveDate = 42009.5;
    r.DiveLength = 0.0625;
    r.FN2 = 0.45f;
    r.FO2 = 0.21f;
    r.FHe = 0.34f;
    r.MaxDepth = 61.5f;
    r.FirstStopDepth = 21;
    r.TTS = 48;
    r.DecoModel = 4;
    // The same packing MakeSummaryRecord gives model 4 with GFHi 85 and GFLo 30: 85 in the upper
    // 16 bits and 30 in the lower.
    r.ModelParams = 85 * 65536 + 30;
    r.CircuitType = 1;
    r.Elevation = 1013.25f;
    r.CNSStart = 3;
    r.CNSEnd = 27;
    r.WaterTemp = 18.5f;
    r.Notes = "Wreck dive, good vis";
    return r;
}

} // namespace

TEST(DiveSummaryRecord, FieldsSitAtTheirOffsets)
{
    const QByteArray b = sample().encode();
    ASSERT_EQ(b.size(), 384);
    EXPECT_EQ(at<qint32>(b, 0), 1);
    // The length byte at offset 4 gives 24 for the 24-character name, whose bytes start at offset
    // 5.
    EXPECT_EQ(quint8(b[4]), 24);
    EXPECT_EQ(b.mid(5, 24), QByteArray("00012345_007_05-Jan-2015"));
    EXPECT_EQ(quint8(b[33]), 5);
    EXPECT_EQ(b.mid(34, 5), QByteArray("12345"));
    // Bytes 50 and 51, between the 16-byte serial field (34..49) and the dive number at 52, stay
    // zero.
    EXPECT_EQ(b.mid(50, 2), QByteArray(2, '\0'));
    EXPECT_EQ(at<qint32>(b, 52), 7);
    EXPECT_EQ(f64At(b, 56), 42009.5);
    EXPECT_EQ(f64At(b, 64), 0.0625);
    EXPECT_EQ(b.mid(72, 4), QByteArray(4, '\0'));
    EXPECT_EQ(f32At(b, 76), 0.45f);
    EXPECT_EQ(f32At(b, 80), 0.21f);
    EXPECT_EQ(f32At(b, 84), 0.34f);
    EXPECT_EQ(f32At(b, 88), 61.5f);
    // FirstStopDepth is stored as a float, so 21 reads back as 21.0f.
    EXPECT_EQ(f32At(b, 92), 21.0f);
    EXPECT_EQ(at<qint32>(b, 96), 48);
    EXPECT_EQ(at<qint32>(b, 100), 4);
    EXPECT_EQ(at<qint32>(b, 104), 85 * 65536 + 30);
    EXPECT_EQ(quint8(b[108]), 1);
    EXPECT_EQ(b.mid(109, 3), QByteArray(3, '\0'));
    EXPECT_EQ(f32At(b, 112), 1013.25f);
    EXPECT_EQ(at<qint32>(b, 116), 3);
    EXPECT_EQ(at<qint32>(b, 120), 27);
    EXPECT_EQ(f32At(b, 124), 18.5f);
    // The notes start at 128 and end in a zero byte: 20 characters plus the terminator make 21
    // bytes.
    EXPECT_EQ(b.mid(128, 21), QByteArray("Wreck dive, good vis\0", 21));
    // The 235 bytes from 149 to the end of the record are all zero.
    EXPECT_EQ(b.mid(149), QByteArray(384 - 149, '\0'));
}

TEST(DiveSummaryRecord, ReadsBackWhatItWrote)
{
    const DiveSummaryRecord r = sample();
    // This depends on the record's equality comparing every field that encode writes.
    EXPECT_EQ(DiveSummaryRecord::decode(r.encode()), r);
}

TEST(DiveSummaryRecord, LongTextsAreCutToTheirFields)
{
    DiveSummaryRecord r = sample();
    // 40, 20 and 300 characters are all longer than their fields. They come out as a name of 28, a
    // serial of 16 and notes of 254 bytes.
    r.Name = QString(40, u'n');
    r.DC_sn = QByteArray(20, 's');
    r.Notes = QByteArray(300, 'x');
    const QByteArray b = r.encode();
    EXPECT_EQ(quint8(b[4]), 28);
    EXPECT_EQ(quint8(b[33]), 16);
    // A full 16-byte serial still leaves byte 50 zero.
    EXPECT_EQ(b[50], '\0');
    EXPECT_EQ(b.mid(128, 254), QByteArray(254, 'x'));
    // With 254 note bytes at 128..381, the last two bytes of the 256-byte notes field stay zero.
    EXPECT_EQ(b.mid(382), QByteArray(2, '\0'));
}

TEST(DiveSummaryRecord, HostileRecordIsReadInsideItsFields)
{
    // Length bytes larger than their fields and notes without a terminator.
    QByteArray b(384, 'z');
    // Length bytes of 200 and 255 exceed the 28-byte name and 16-byte serial fields. Decode clamps
    // them to the field sizes, as the checks below show.
    b[4] = char(200);
    b[33] = char(255);
    const DiveSummaryRecord r = DiveSummaryRecord::decode(b);
    EXPECT_EQ(r.Name.size(), 28);
    EXPECT_EQ(r.DC_sn.size(), 16);
    // With no zero byte, the notes are the whole 256-byte field from 128 to 383, and nothing past
    // it.
    EXPECT_EQ(r.Notes, QByteArray(256, 'z'));
}
