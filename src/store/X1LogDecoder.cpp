/*
 * Decodes an X1/DR5 dive log payload into a DecodedLog. readLayout first checks that every header,
 * settings and sample byte the decoder will read lies inside the payload, and works out the sample
 * size, where the samples start and how many there are. decodeX1Log then fills the dive header and
 * splits the identity text into serial and firmware. When the log has a gas table, it also reads
 * the settings and gas slots. Finally it walks the samples into segments placed between two
 * surface brackets, and keeps breathing-gas state and a per-depth gas cache across samples.
 */
#include "X1LogDecoder.h"

#include "Ansi.h"
#include "LittleEndian.h"
#include "SampleRules.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kIdentityOffset = 328;
constexpr qsizetype kIdentitySize = 16;
constexpr qsizetype kSettingsOffset = 344;
constexpr qsizetype kSettingsUsedSize = 38; // bytes 0..37 of the block are read
// With no gas table, the 6-byte samples start 4 bytes into the settings block, at offset 348.
constexpr qsizetype kSamplesWithoutGasTable = kSettingsOffset + 4;
// Times are day numbers plus a fraction of a day; for example, 86400 seconds after the base gives
// 36527.
constexpr double kDayNumberOf2000 = 36526; // 2000-01-01
constexpr double kSecondsPerDay = 86400;

// Values that readLayout derives from the header and decodeX1Log relies on; they are valid only
// when readLayout returned true.
struct X1Layout
{
    int version = 0;
    int gasKind = 0;
    bool sensors = false;
    bool imperial = false;
    qsizetype sampleSize = 0;
    qsizetype samplesAt = 0;
    qint32 sampleCount = 0;
};

// Checks that every byte the decoder reads is in the payload.
bool readLayout(QByteArrayView p, X1Layout &layout)
{
    // All the fixed header bytes read here and in decodeX1Log (offsets 257 to 343) lie below 348,
    // so this one check covers them.
    if (p.size() < kSamplesWithoutGasTable)
        return false;
    layout.version = LE::u8(p, 257);
    const int flags = LE::u8(p, 326);
    // The low two bits give the gas kind: 0 means no gas table and 6-byte samples; 2 also turns on
    // bailout swap recording.
    layout.gasKind = flags & 0x03;
    layout.imperial = (flags & 0x80) != 0;
    const bool sensorFlag = (flags & 0x04) != 0;
    layout.sampleCount = LE::i32(p, 284);
    // decodeX1Log indexes kX1SamplePeriodx4 with byte 327 without checking it, so an out-of-range
    // index must be rejected here.
    if (layout.sampleCount < 0 || layout.sampleCount > DeviceLogTables::kMaxSamples ||
        LE::u8(p, 327) >= DeviceLogTables::kX1SamplePeriodx4.size())
        return false;

    if (layout.gasKind == 0) {
        layout.sampleSize = 6;
        layout.samplesAt = kSamplesWithoutGasTable;
    } else {
        // The gas-table path reads settings bytes up to offset 381 (344 + 37), so at least 382
        // bytes are needed.
        if (p.size() < kSettingsOffset + kSettingsUsedSize)
            return false;
        // Version 1 logs use 18-byte samples even when the sensor flag is set.
        layout.sampleSize = (layout.version != 1 && sensorFlag) ? 22 : 18;
        // The samples follow the settings block, whose length is its first byte, and then a gas
        // table of count kLogGasSize entries, where count is byte 3 of the block.
        layout.samplesAt =
            kSettingsOffset + LE::u8(p, kSettingsOffset) + LE::u8(p, kSettingsOffset + 3) * kLogGasSize;
    }
    layout.sensors = layout.version > 1 && sensorFlag && layout.sampleSize == 22;
    // Dividing, rather than multiplying count by size, avoids overflow; for example, 100 spare
    // bytes with 18-byte samples hold 5 samples, so a count of 6 fails.
    return layout.samplesAt <= p.size() &&
           (p.size() - layout.samplesAt) / layout.sampleSize >= layout.sampleCount;
}

// The 16-byte identity need not end with a zero byte; strnlen stops at 16.
void splitIdentity(QByteArrayView p, TDiveData &info, QString &firmwareText)
{
    const char *raw = p.data() + kIdentityOffset;
    QByteArray text(raw, qsizetype(strnlen(raw, kIdentitySize)));
    // Appending "-X1" means a plain "12345" yields serial "12345" and firmware "X1", while
    // "12345-1.2" yields firmware "1.2-X1". Only text containing "DR5" can lack a dash.
    if (!text.contains("DR5"))
        text += "-X1";
    const qsizetype dash = text.indexOf('-');
    info.DC_sn = (dash < 0 ? text : text.left(dash)).left(16);
    firmwareText = dash < 0 ? QString() : Ansi::fromAnsi(text.mid(dash + 1).left(100));
}

void readSettings(QByteArrayView p, TDiveData &info)
{
    // The low nibble of this byte is the deco model and the high nibble is the conservatism; which
    // GF fields are set depends on the model.
    const int modelByte = LE::u8(p, kSettingsOffset + 5);
    info.DecoModel = modelByte & 0x0F;
    const int conserve = modelByte >> 4;
    const int gfLow = LE::u8(p, kSettingsOffset + 36);
    const int gfHigh = LE::u8(p, kSettingsOffset + 37);
    if (info.DecoModel == 5) {
        info.VPMConserve = conserve;
        info.GFHi = gfHigh;
    } else if (info.DecoModel == 4) {
        info.GFLo = gfLow;
        info.GFHi = gfHigh;
    } else {
        info.VPMConserve = conserve;
    }
    const int first = LE::u8(p, kSettingsOffset + 34);
    const int second = LE::u8(p, kSettingsOffset + 35);
    // The two battery bytes are ordered so that the start is the larger, unless the second is 255.
    // For example, 30 and 35 give start 35 and end 30, while 30 and 255 stay as they are.
    const bool exchange = first < second && second != 255;
    info.BatteryVoltStart = exchange ? second : first;
    info.BatteryVoltEnd = exchange ? first : second;
    info.CNSStart = LE::u8(p, kSettingsOffset + 32);
    info.CNSEnd = LE::u8(p, kSettingsOffset + 33);
}

// Entries are placed by their own Table_Index. Indexes of kGasSlotCount or more are dropped, and
// for a duplicate index the later entry wins.
GasSlots readGasTable(QByteArrayView p)
{
    GasSlots slots{};
    const qsizetype at = kSettingsOffset + LE::u8(p, kSettingsOffset);
    const int count = LE::u8(p, kSettingsOffset + 3);
    for (int e = 0; e < count; ++e) {
        const TLogGasStruct gas = readLogGas(p, at + e * kLogGasSize);
        if (gas.Table_Index < kGasSlotCount)
            slots[gas.Table_Index] = gas;
    }
    return slots;
}

int gasGroup(int tableIndex)
{
    // Table indexes 0–19 map to group 0, 20–24 to group 1, and 25 and up to group 2.
    return tableIndex < 20 ? 0 : (tableIndex < 25 ? 1 : 2);
}

} // namespace

DecodeStatus decodeX1Log(QByteArrayView p, DecodedLog &out)
{
    X1Layout layout;
    if (!readLayout(p, layout))
        return DecodeStatus::Defective;

    const bool hasGasTable = layout.gasKind != 0;
    const int surfaceMillibar = LE::u16(p, 258);
    const int waterType = LE::u8(p, kSettingsOffset + 2);
    out.X1SamplePeriodx4 = DeviceLogTables::kX1SamplePeriodx4[LE::u8(p, 327)];
    out.Base_Units = DeviceLogTables::baseUnits(layout.imperial, waterType);

    TDiveData &info = out.dive.Info;
    info.Version = layout.version;
    info.DiveNumber = LE::u16(p, 296) + 1;
    // The count includes the two surface brackets. With no samples it stays 0, although the two
    // brackets are still pushed.
    info.SegCount = layout.sampleCount == 0 ? 0 : layout.sampleCount + 2;
    info.Units_Imperial = info.Temp_Imperial = layout.imperial ? 1 : 0;
    info.DiveStartTime = kDayNumberOf2000 + LE::u32(p, 260) / kSecondsPerDay;
    info.DiveEndTime = kDayNumberOf2000 + LE::u32(p, 264) / kSecondsPerDay;
    info.SurfInt = qint32(LE::u32(p, 268) / 60);
    info.DiveTime = qint32(LE::u32(p, 272) / 60);
    info.DC_Model = -1;
    info.Elevation = float(surfaceMillibar);
    splitIdentity(p, info, out.firmwareText);

    GasSlots slots{};
    if (hasGasTable) {
        readSettings(p, info);
        slots = readGasTable(p);
    }

    const qsizetype count = layout.sampleCount;
    std::vector<TDiveSeg> &segments = out.dive.Segment;
    // The reserve covers all samples plus both brackets, so emplace_back below does not reallocate
    // while seg refers into the vector.
    segments.reserve(size_t(count + 2));
    segments.push_back(surfaceBracket());
    std::vector<TPO2Array> &po2 = out.dive.PO2Array;
    const bool sensorArray = layout.sensors && count > 0;
    // The PO2 array gets an empty entry for each surface bracket and one entry per sample, so it
    // lines up with the segments. Sensors imply 22-byte samples, and so a gas table.
    if (sensorArray) {
        po2.reserve(size_t(info.SegCount));
        po2.push_back(TPO2Array{});
    }
    SampleRules::BailSwapRecorder bailSwap;
    SampleRules::GapBridger bridger(hasGasTable, out.X1SamplePeriodx4);
    SampleRules::GasByDepth gasByDepth;

    float maxDepth = 0;
    const SampleRules::DepthRules rules(layout.imperial, out.Base_Units, surfaceMillibar);
    const auto fractions = SampleRules::gasFractionTable(slots);
    // Each segment starts as a copy of a pattern holding the fields of the breathing state and is
    // finished in place: a segment built aside and then copied stalls on its own fresh stores.
    TDiveSeg pattern;
    if (!hasGasTable)
        pattern.CircuitType = ctNone;
    // Real states are never negative, so the first sample always applies its breathing gas.
    int breathing = -1; // setpoint, gas slot and sensor use of the pattern's gas fields
    SampleRules::BreathingGas breathingGas;
    const char *sample = p.data() + layout.samplesAt;
    for (qsizetype i = 0; i < count; ++i, sample += layout.sampleSize) {
        const QByteArrayView s(sample, layout.sampleSize);
        const int depthCm = LE::u16(s, 0);
        TDiveSeg &seg = segments.emplace_back(pattern);
        seg.Depth = rules.depth(depthCm);
        seg.WaterTemp = LE::i16(s, 2);
        maxDepth = std::max(maxDepth, seg.Depth);
        if (!hasGasTable)
            continue;
        // The top 14 bits are minutes; the all-ones value 0x3FFF means no TTS (see below).
        const int minutes = LE::u16(s, 10) >> 2;
        const int setpoint = LE::u8(s, 12);
        const int gasSlot = LE::u8(s, 14) >> 2;
        // Out-of-range slot numbers all collapse to the single index kGasSlotCount, so they share
        // one state and one fraction entry.
        const size_t slot = gasSlot < kGasSlotCount ? size_t(gasSlot) : kGasSlotCount;
        int sensorState = 0;
        if (layout.sensors) {
            TPO2Array &cells = po2.emplace_back();
            std::memcpy(cells.data(), sample + 18, 4);
            sensorState = cells[0];
        }
        // The sample is sensor-driven when bit 3 of the first cell byte is clear and its high
        // nibble is nonzero; for example, 0x30 counts and 0x38 does not.
        const bool sensorDriven = layout.sensors && !(sensorState & 0x08) && (sensorState >> 4) != 0;
        // Setpoint, slot and sensor flag are packed so that any change is noticed; for example,
        // setpoint 130, slot 2, sensor-driven gives 130<<8 | 4 | 1 = 33285.
        const int state = (setpoint << 8) | (int(slot) << 1) | (sensorDriven ? 1 : 0);
        if (state != breathing) {
            breathing = state;
            // Cached per-depth gases belong to the previous breathing gas and must be dropped on
            // every change.
            gasByDepth.forget();
            SampleRules::applyBreathing(pattern, fractions[slot], setpoint);
            SampleRules::applyBreathing(seg, fractions[slot], setpoint);
            breathingGas = SampleRules::BreathingGas(fractions[slot], setpoint, sensorDriven);
        }
        // The cache is keyed by raw centimetres, so repeated depths reuse the computed gas instead
        // of recomputing it from ambient pressure.
        if (const SampleRules::GasAtDepth *known = gasByDepth.find(std::uint32_t(depthCm))) {
            known->to(seg);
        } else {
            const SampleRules::GasAtDepth gas = breathingGas.at(rules.ambientPressure(seg.Depth));
            gas.to(seg);
            gasByDepth.keep(gas, std::uint32_t(depthCm));
        }
        const float stopDepth = rules.firstStopDepth(LE::u16(s, 8));
        seg.FirstStopDepth = stopDepth;
        seg.FirstStopTime = LE::u8(s, 13);
        // TTS is kept only during a stop with a real value; with no stop the same minutes are the
        // NDL.
        seg.TTS = (seg.FirstStopTime != 0 && minutes != 0x3FFF) ? minutes : 0;
        seg.NDL = seg.FirstStopTime == 0 ? minutes : 0;
        seg.ErrorFlags = LE::u16(s, 16);
        if (layout.gasKind == 2)
            bailSwap.record(gasGroup(slot < kGasSlotCount ? slots[slot].Table_Index : 0), int(i));
        // The sample's segment index is i + 1 because segment 0 is the leading surface bracket.
        bridger.add(segments, int(i + 1), stopDepth > 0);
    }
    if (sensorArray)
        po2.push_back(TPO2Array{});
    segments.push_back(surfaceBracket());
    info.MaxDepth = maxDepth;
    if (layout.gasKind == 2)
        out.dive.PBailSwap = bailSwap.list();
    return DecodeStatus::Ok;
}
