/*
 * Converts the decoded dive record and its tables to and from fixed little-endian byte layouts.
 * Each record type has a decoder that reads fields at fixed offsets from a view, and an encoder
 * that writes at an offset into a buffer the caller has sized. A second encoder allocates a
 * zero-filled buffer of the record's size. encodeImage and decodeImage chain the header and
 * segment codecs into one contiguous image. Fields are packed without alignment, so each offset
 * follows from the widths before it.
 */
#include "DiveRecordCodec.h"

#include "Ansi.h"
#include "LittleEndian.h"
#include "ShortString.h"

#include <cstring>

namespace {

constexpr qsizetype kSnMaxLength = 16;
constexpr qsizetype kTankNameMaxLength = 15;

} // namespace

QString TDiveData::dcSerialText() const
{
    return Ansi::fromAnsi(DC_sn);
}

TDiveSeg surfaceBracket()
{
    TDiveSeg seg;
    // Air at the surface: oxygen and nitrogen fractions that add up to 1, with depth, helium and
    // every other field left at zero.
    seg.FO2 = 0.209f;
    seg.FN2 = 0.791f;
    seg.InfO2 = 0.209f;
    seg.InfN2 = 0.791f;
    seg.ppO2 = 0.209f;
    seg.ppN2 = 0.791f;
    seg.CircuitType = ctOpen;
    return seg;
}

namespace DiveRecordCodec {

TDiveData decodeDiveData(QByteArrayView b)
{
    Q_ASSERT(b.size() >= kDiveDataSize);
    TDiveData d;
    // The 256-byte notes block is copied raw, NULs and all.
    std::memcpy(d.Description.data(), b.data(), d.Description.size());
    d.Version = LE::i32(b, 256);
    d.DiveNumber = LE::i32(b, 260);
    d.SegCount = LE::i32(b, 264);
    d.Units_Imperial = LE::i32(b, 268);
    d.Temp_Imperial = LE::i32(b, 272);
    d.GFLo = LE::i32(b, 276);
    d.GFHi = LE::i32(b, 280);
    d.VPMConserve = LE::i32(b, 284);
    d.DecoModel = LE::i32(b, 288);
    // The serial field takes 17 bytes starting at 292, since the next field starts at 309;
    // ShortString reads at most 16 bytes of it.
    d.DC_sn = ShortString::read(b, 292, kSnMaxLength);
    // Offsets are packed, for example 292 + 17 = 309 and 309 + 4 = 313. The last field, at 381,
    // ends the 385-byte header.
    d.DC_Model = LE::i32(b, 309);
    d.DiveStartTime = LE::f64(b, 313);
    d.DiveEndTime = LE::f64(b, 321);
    d.SurfInt = LE::i32(b, 329);
    d.DiveTime = LE::i32(b, 333);
    d.BatteryVoltStart = LE::i32(b, 337);
    d.BatteryVoltEnd = LE::i32(b, 341);
    d.CNSStart = LE::i16(b, 345);
    d.CNSEnd = LE::i16(b, 347);
    d.Elevation = LE::f32(b, 349);
    d.MaxDepth = LE::f32(b, 353);
    d.Errors = LE::u32(b, 357);
    // The two 8-byte pointer slots are carried through as plain numbers and never followed.
    d.PO2Array = LE::get<std::uint64_t>(b, 361);
    d.PBailSwap = LE::get<std::uint64_t>(b, 369);
    d.Spare3 = LE::u32(b, 377);
    d.Spare4 = LE::u32(b, 381);
    return d;
}

void encodeDiveData(const TDiveData &d, QByteArray &out, qsizetype o)
{
    // The caller sizes out beforehand; nothing here grows it.
    Q_ASSERT(out.size() >= o + kDiveDataSize);
    std::memcpy(out.data() + o, d.Description.data(), d.Description.size());
    LE::putI32(out, o + 256, d.Version);
    LE::putI32(out, o + 260, d.DiveNumber);
    LE::putI32(out, o + 264, d.SegCount);
    LE::putI32(out, o + 268, d.Units_Imperial);
    LE::putI32(out, o + 272, d.Temp_Imperial);
    LE::putI32(out, o + 276, d.GFLo);
    LE::putI32(out, o + 280, d.GFHi);
    LE::putI32(out, o + 284, d.VPMConserve);
    LE::putI32(out, o + 288, d.DecoModel);
    // The whole 17-byte field is cleared first, so a reused buffer keeps no old bytes behind a
    // shorter serial.
    std::memset(out.data() + o + 292, 0, 17);
    ShortString::write(out, o + 292, d.DC_sn, kSnMaxLength);
    LE::putI32(out, o + 309, d.DC_Model);
    LE::putF64(out, o + 313, d.DiveStartTime);
    LE::putF64(out, o + 321, d.DiveEndTime);
    LE::putI32(out, o + 329, d.SurfInt);
    LE::putI32(out, o + 333, d.DiveTime);
    LE::putI32(out, o + 337, d.BatteryVoltStart);
    LE::putI32(out, o + 341, d.BatteryVoltEnd);
    LE::putI16(out, o + 345, d.CNSStart);
    LE::putI16(out, o + 347, d.CNSEnd);
    LE::putF32(out, o + 349, d.Elevation);
    LE::putF32(out, o + 353, d.MaxDepth);
    LE::putU32(out, o + 357, d.Errors);
    LE::put<std::uint64_t>(out, o + 361, d.PO2Array);
    LE::put<std::uint64_t>(out, o + 369, d.PBailSwap);
    LE::putU32(out, o + 377, d.Spare3);
    LE::putU32(out, o + 381, d.Spare4);
}

QByteArray encodeDiveData(const TDiveData &data)
{
    QByteArray out(kDiveDataSize, '\0');
    encodeDiveData(data, out, 0);
    return out;
}

TDiveSeg decodeDiveSeg(QByteArrayView b)
{
    Q_ASSERT(b.size() >= kDiveSegSize);
    TDiveSeg s;
    s.Depth = LE::f32(b, 0);
    s.FO2 = LE::f32(b, 4);
    s.FN2 = LE::f32(b, 8);
    s.FHe = LE::f32(b, 12);
    s.SP = LE::f32(b, 16);
    s.InfO2 = LE::f32(b, 20);
    s.InfN2 = LE::f32(b, 24);
    s.InfHe = LE::f32(b, 28);
    s.ppO2 = LE::f32(b, 32);
    s.ppN2 = LE::f32(b, 36);
    s.ppHe = LE::f32(b, 40);
    s.FirstStopDepth = LE::f32(b, 44);
    s.WaterTemp = LE::f32(b, 48);
    s.TTS = LE::i32(b, 52);
    s.NDL = LE::i32(b, 56);
    s.FirstStopTime = LE::i32(b, 60);
    // Only the byte at 64 is read; bytes 65 to 67 are padding, which the encoder writes as zero.
    s.CircuitType = static_cast<TCircuit>(LE::u8(b, 64));
    s.ErrorFlags = LE::u32(b, 68);
    s.ErrorAcks = LE::u32(b, 72);
    s.PO2_State = LE::u32(b, 76);
    s.Spare2 = LE::u32(b, 80);
    s.Spare3 = LE::u32(b, 84);
    s.Spare4 = LE::u32(b, 88);
    return s;
}

void encodeDiveSeg(const TDiveSeg &s, QByteArray &out, qsizetype o)
{
    Q_ASSERT(out.size() >= o + kDiveSegSize);
    LE::putF32(out, o + 0, s.Depth);
    LE::putF32(out, o + 4, s.FO2);
    LE::putF32(out, o + 8, s.FN2);
    LE::putF32(out, o + 12, s.FHe);
    LE::putF32(out, o + 16, s.SP);
    LE::putF32(out, o + 20, s.InfO2);
    LE::putF32(out, o + 24, s.InfN2);
    LE::putF32(out, o + 28, s.InfHe);
    LE::putF32(out, o + 32, s.ppO2);
    LE::putF32(out, o + 36, s.ppN2);
    LE::putF32(out, o + 40, s.ppHe);
    LE::putF32(out, o + 44, s.FirstStopDepth);
    LE::putF32(out, o + 48, s.WaterTemp);
    LE::putI32(out, o + 52, s.TTS);
    LE::putI32(out, o + 56, s.NDL);
    LE::putI32(out, o + 60, s.FirstStopTime);
    LE::putU32(out, o + 64, s.CircuitType); // the enum byte and three bytes of zero padding
    LE::putU32(out, o + 68, s.ErrorFlags);
    LE::putU32(out, o + 72, s.ErrorAcks);
    LE::putU32(out, o + 76, s.PO2_State);
    LE::putU32(out, o + 80, s.Spare2);
    LE::putU32(out, o + 84, s.Spare3);
    LE::putU32(out, o + 88, s.Spare4);
}

QByteArray encodeDiveSeg(const TDiveSeg &seg)
{
    QByteArray out(kDiveSegSize, '\0');
    encodeDiveSeg(seg, out, 0);
    return out;
}

QByteArray encodeImage(const TSWDive &dive)
{
    // Example: 10 segments give 385 + 10 × 92 = 1305 bytes, with the brackets counted among the
    // segments.
    QByteArray out(kDiveDataSize + kDiveSegSize * qsizetype(dive.Segment.size()), '\0');
    encodeDiveData(dive.Info, out, 0);
    qsizetype offset = kDiveDataSize;
    for (const TDiveSeg &seg : dive.Segment) {
        encodeDiveSeg(seg, out, offset);
        offset += kDiveSegSize;
    }
    return out;
}

std::optional<TSWDive> decodeImage(QByteArrayView bytes)
{
    // Example: 1305 bytes leave 920 = 10 × 92 and decode to 10 segments. 1300 bytes leave 915,
    // which is not a multiple of 92, and give nullopt.
    if (bytes.size() < kDiveDataSize || (bytes.size() - kDiveDataSize) % kDiveSegSize != 0)
        return std::nullopt;
    TSWDive dive;
    dive.Info = decodeDiveData(bytes);
    // SegCount in the header is not compared with this count; the segment vector follows the byte
    // length alone.
    const qsizetype count = (bytes.size() - kDiveDataSize) / kDiveSegSize;
    dive.Segment.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        dive.Segment.push_back(decodeDiveSeg(bytes.sliced(kDiveDataSize + i * kDiveSegSize)));
    return dive;
}

TTankSize decodeTankSize(QByteArrayView b)
{
    Q_ASSERT(b.size() >= kTankSizeSize);
    TTankSize t;
    // The name takes up to 15 bytes of the 16 before Size and is converted from ANSI bytes to a
    // QString.
    t.Name = Ansi::fromAnsi(ShortString::read(b, 0, kTankNameMaxLength));
    t.Size = LE::f32(b, 16);
    // Any nonzero byte counts as doubled, and the encoder writes 1. Bytes 21 to 23 are padding.
    t.Doubled = LE::u8(b, 20) != 0;
    t.FillPress = LE::f32(b, 24);
    t.Params = LE::u32(b, 28);
    return t;
}

QByteArray encodeTankSize(const TTankSize &t)
{
    QByteArray out(kTankSizeSize, '\0');
    ShortString::write(out, 0, Ansi::toAnsi(t.Name), kTankNameMaxLength);
    LE::putF32(out, 16, t.Size);
    LE::putU8(out, 20, t.Doubled ? 1 : 0);
    LE::putF32(out, 24, t.FillPress);
    LE::putU32(out, 28, t.Params);
    return out;
}

TBailSwap decodeBailSwap(QByteArrayView b)
{
    Q_ASSERT(b.size() >= kBailSwapSize);
    TBailSwap list;
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = {LE::i32(b, qsizetype(i) * 8), LE::i32(b, qsizetype(i) * 8 + 4)};
    return list;
}

QByteArray encodeBailSwap(const TBailSwap &list)
{
    // 32 pairs of 8 bytes fill the 256-byte table exactly.
    QByteArray out(kBailSwapSize, '\0');
    for (std::size_t i = 0; i < list.size(); ++i) {
        LE::putI32(out, qsizetype(i) * 8, list[i].group);
        LE::putI32(out, qsizetype(i) * 8 + 4, list[i].index);
    }
    return out;
}

} // namespace DiveRecordCodec
