#include "TdcLogDecoder.h"

#include "Ansi.h"
#include "LittleEndian.h"
#include "SampleRules.h"

#include <algorithm>
#include <bit>

namespace TdcRecords {

int slotOfBit(int bit, int mapping)
{
    const int slot = (mapping == 2 || bit == 0) ? bit : bit + 1;
    return slot < kSlotCount ? slot : -1;
}

int slotSize(int slot)
{
    if (slot < 0 || slot >= 14)
        return 0;
    return slot < 4 ? 4 : (slot < 10 ? 2 : 1);
}

} // namespace TdcRecords

namespace {

using namespace TdcRecords;

constexpr qsizetype kSettingsOffset = 320;
constexpr qsizetype kGasCountOffset = 368;
constexpr qsizetype kGasEntriesOffset = 370;
constexpr double kDayNumberOf1970 = 25569; // 1970-01-01
constexpr double kSecondsPerDay = 86400;

enum Slot {
    slErrors = 0,
    slSensor = 2,
    slTemp = 4,
    slDepth = 5,
    slStopDepth = 6,
    slTTS = 9,
    slStopOrNdl = 10,
    slSetpoint = 11,
    slGasIndex = 12,
    slGasSet = 13
};

struct FieldPlan
{
    std::array<std::int8_t, 16> slot{};
    std::array<std::int8_t, 16> size{};
    unsigned depthOnly = 0; // the mask of a record that carries the depth alone
};

FieldPlan planFor(int mapping)
{
    FieldPlan plan;
    for (int bit = 0; bit < 16; ++bit) {
        plan.slot[size_t(bit)] = std::int8_t(slotOfBit(bit, mapping));
        plan.size[size_t(bit)] = std::int8_t(slotSize(slotOfBit(bit, mapping)));
        if (slotOfBit(bit, mapping) == slDepth)
            plan.depthOnly = 1u << bit;
    }
    return plan;
}

// The sensor field is stored with the two bytes of each 16-bit half exchanged.
std::uint32_t swapHalves(std::uint32_t v)
{
    return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
}

void readHeader(QByteArrayView p, const QString &fileName, DecodedLog &out)
{
    TDiveData &info = out.dive.Info;
    const int timeZoneQuarters = static_cast<std::int8_t>(LE::u8(p, 275));
    const double zoneSeconds = timeZoneQuarters * 15 * 60.0;
    const int units = LE::u8(p, 273);
    info.Version = LE::u8(p, 256);
    info.DiveNumber = LE::i32(p, 260);
    info.Units_Imperial = units >> 4;
    info.Temp_Imperial = units & 0x0F;
    info.DiveStartTime = kDayNumberOf1970 + (LE::u32(p, 264) + zoneSeconds) / kSecondsPerDay;
    info.DiveEndTime = kDayNumberOf1970 + (LE::u32(p, 280) + zoneSeconds) / kSecondsPerDay;
    info.SurfInt = qint32(LE::u32(p, 268) / 60);
    info.DiveTime = qint32(LE::u32(p, 284) / 60);
    info.BatteryVoltStart = LE::u8(p, 277);
    info.BatteryVoltEnd = LE::u8(p, 317);
    info.CNSStart = LE::u8(p, 276);
    info.CNSEnd = LE::u8(p, 316);
    if (info.CNSEnd < info.CNSStart)
        info.CNSEnd = 255;
    if (LE::u16(p, 298) == 0xFFFF)
        info.Errors |= 0x80000000u;
    info.Elevation = float(LE::u16(p, 258));

    const int model = LE::u8(p, kSettingsOffset + 24);
    info.DC_Model = model;
    if (LE::u8(p, 257) != 0) {
        info.DecoModel = model;
        if (model == 5) {
            info.VPMConserve = LE::u8(p, kSettingsOffset + 28);
            info.GFHi = LE::u8(p, kSettingsOffset + 40);
        } else if (model == 4) {
            info.GFLo = LE::u8(p, kSettingsOffset + 32);
            info.GFHi = LE::u8(p, kSettingsOffset + 36);
        } else {
            info.VPMConserve = LE::u8(p, kSettingsOffset + 28);
        }
    }
    const QString unit = fileName.left(8);
    info.DC_sn =
        Ansi::toAnsi(QString(unit.left(4) + u'-' + unit.mid(4) + QStringLiteral(": TDC-3"))).left(16);
    const int firmware = LE::u16(p, 278);
    out.firmwareText = QString::asprintf("%d.%.2d", firmware / 100, firmware % 100);
}

// Builds segments from the slot values as the records change them. A record carries only the fields
// that changed: the rarely changing fields live in a pattern each segment is copied from, and the
// depth and its gas fields, new in most records, are written into the segment itself (a pattern
// rewritten every record and then copied stalls on its own fresh stores). The gas-derived fields (a few
// divisions) are worked out again only when one of their inputs changed.
class RecordWalk
{
public:
    RecordWalk(QByteArrayView p, const GasSlots &gases, DecodedLog &out, int surfaceMillibar, bool imperial,
               int gasKind, bool sensors)
        : m_p(p), m_gases(gases), m_fractions(SampleRules::gasFractionTable(gases)), m_out(out),
          m_rules(imperial, out.Base_Units, surfaceMillibar), m_gasKind(gasKind), m_sensors(sensors),
          m_bridger(gasKind != 0, out.X1SamplePeriodx4)
    {
        m_depth = m_rules.depth(0);
        m_pattern.FirstStopDepth = m_rules.firstStopDepth(0);
    }

    void run(qsizetype at, qint32 recordCount);
    float maxDepth() const { return m_maxDepth; }

private:
    bool readFields(qsizetype &at, unsigned mask, const FieldPlan &plan);
    void setSlot(int slot, std::uint32_t value);
    void setDepth(std::uint32_t value)
    {
        if (value != m_slots[slDepth]) {
            m_depth = m_rules.depth(int(value));
            m_depthStale = true;
            m_slots[slDepth] = value;
        }
    }
    void finishSegment(int recordNumber);
    qsizetype depthRecords(qsizetype at, int &record, qint32 recordCount, unsigned depthOnly);
    void redoGas();
    SampleRules::GasAtDepth gasFor(std::uint32_t depthValue, float depth);
    size_t gasSlotFor(int gasSet, int tableIndex);

    QByteArrayView m_p;
    const GasSlots &m_gases;
    const std::array<SampleRules::GasFractions, kGasSlotCount + 1> m_fractions;
    DecodedLog &m_out;
    const SampleRules::DepthRules m_rules;
    int m_gasKind;
    bool m_sensors;
    std::array<std::uint32_t, kSlotCount> m_slots{};
    TDiveSeg m_pattern; // the fields the records so far make, but for the depth and its gas fields
    float m_depth = 0;
    SampleRules::GasAtDepth m_gas;
    SampleRules::BreathingGas m_breathing; // made again whenever m_gasStale is cleared
    bool m_gasStale = true;   // gas, setpoint or sensor use changed since the gas fields were made
    bool m_depthStale = true; // the depth changed since then
    bool m_sensorDriven = false;
    int m_gasSet = 0;
    size_t m_gasSlot = 0;
    float m_maxDepth = 0;
    SampleRules::BailSwapRecorder m_bailSwap;
    SampleRules::GapBridger m_bridger;
    int m_cachedSet = -1;
    int m_cachedIndex = -1;
    size_t m_cachedSlot = 0;
    SampleRules::GasByDepth m_gasByDepth;
};

void RecordWalk::run(qsizetype at, qint32 recordCount)
{
    static const FieldPlan kMapping1 = planFor(1);
    static const FieldPlan kMapping2 = planFor(2);
    // Logs start in mapping 1; only a configuration record names the other one.
    const FieldPlan *plan = &kMapping1;
    const qsizetype end = m_p.size();
    std::vector<TDiveSeg> &segments = m_out.dive.Segment;
    // Every record takes at least two bytes, and the walk stops at the record count: so many segments
    // at most, brackets included.
    const qsizetype fitting = std::max<qsizetype>(0, (end - at) / 2) + 2;
    segments.reserve(size_t(std::max<qsizetype>(2, std::min<qsizetype>(recordCount, fitting))));
    segments.push_back(surfaceBracket());
    if (m_sensors)
        m_out.dive.PO2Array.reserve(segments.capacity());
    m_out.dive.PO2Array.push_back(TPO2Array{});

    int record = 0;
    while (at + 2 <= end) {
        const std::uint16_t mask = LE::u16(m_p, at);
        ++record;
        if (record >= recordCount || mask == kEndMask)
            break;
        if (mask == kConfigMask) {
            if (at + 4 > end)
                break;
            plan = LE::u16(m_p, at + 2) == 2 ? &kMapping2 : &kMapping1;
            at += 4;
            continue;
        }
        if (mask == plan->depthOnly && at + 4 <= end) {
            setDepth(LE::u16(m_p, at + 2));
            at += 4;
        } else if (mask == 0 || mask == 0xFFFF) {
            at += 2;
        } else if (!readFields(at, mask, *plan)) {
            break;
        }
        // From the second record on, each record makes a segment.
        if (record > 1) {
            finishSegment(record);
            at = depthRecords(at, record, recordCount, plan->depthOnly);
        }
    }
    std::vector<TPO2Array> &po2 = m_out.dive.PO2Array;
    // The first segment had no readings yet: it takes the second's.
    if (m_sensors && po2.size() >= 3 && po2[1] == TPO2Array{})
        po2[1] = po2[2];
    segments.push_back(surfaceBracket());
    po2.push_back(TPO2Array{});
    if (!m_sensors || segments.size() <= 2)
        po2.clear();
    if (m_gasKind == 3)
        m_out.dive.PBailSwap = m_bailSwap.list();
}

// One pass over the mask: a field that would run past the data ends the walk before the record
// becomes a segment, as a record that does not fit as a whole would.
bool RecordWalk::readFields(qsizetype &at, unsigned mask, const FieldPlan &plan)
{
    const qsizetype end = m_p.size();
    const qsizetype first = at + 2;
    qsizetype field = first;
    for (unsigned bits = mask; bits != 0; bits &= bits - 1) {
        const auto bit = size_t(std::countr_zero(bits));
        const int size = plan.size[bit];
        if (size == 0)
            continue;
        if (field + size > end)
            return false;
        const std::uint32_t value =
            size == 4 ? LE::u32(m_p, field) : (size == 2 ? LE::u16(m_p, field) : LE::u8(m_p, field));
        setSlot(plan.slot[bit], value);
        field += size;
    }
    at = first + (((field - first) + 1) & ~qsizetype(1));
    return true;
}

void RecordWalk::setSlot(int slot, std::uint32_t value)
{
    switch (slot) {
    case slErrors:
        m_pattern.ErrorFlags = value;
        break;
    case slSensor: {
        value = swapHalves(value);
        const bool driven = m_sensors && !((value >> 24) & 0x08) && value >= 256;
        if (driven != m_sensorDriven) {
            m_sensorDriven = driven;
            m_gasStale = true;
        }
        break;
    }
    case slTemp:
        m_pattern.WaterTemp = static_cast<std::int16_t>(value);
        break;
    case slDepth:
        setDepth(value);
        break;
    case slStopDepth:
        m_pattern.FirstStopDepth = m_rules.firstStopDepth(int(value));
        break;
    case slTTS:
        m_pattern.TTS = int(value);
        break;
    case slStopOrNdl:
        m_pattern.FirstStopTime = (value & 0x80) ? int(value & 0x7F) : 0;
        m_pattern.NDL = (value & 0x80) ? 0 : int(value & 0x7F);
        break;
    case slSetpoint:
    case slGasIndex:
    case slGasSet:
        if (value != m_slots[size_t(slot)])
            m_gasStale = true;
        break;
    default:
        break;
    }
    m_slots[size_t(slot)] = value;
}

// The first slot of the set with the table index, slot 0 when none matches. Records rarely change
// the gas, so the last answer is kept.
size_t RecordWalk::gasSlotFor(int gasSet, int tableIndex)
{
    if (gasSet == m_cachedSet && tableIndex == m_cachedIndex)
        return m_cachedSlot;
    m_cachedSet = gasSet;
    m_cachedIndex = tableIndex;
    m_cachedSlot = 0;
    for (size_t i = 0; i < m_gases.size(); ++i) {
        if (m_gases[i].GasSet == gasSet && m_gases[i].Table_Index == tableIndex) {
            m_cachedSlot = i;
            break;
        }
    }
    return m_cachedSlot;
}

void RecordWalk::redoGas()
{
    const std::uint32_t depth = m_slots[slDepth];
    if (m_gasStale) {
        const std::uint32_t gasSetBits = m_slots[slGasSet];
        m_gasSet = (gasSetBits & 0x80) ? 4 : ((gasSetBits & 0x40) ? 5 : m_gasKind);
        m_gasSlot = gasSlotFor(m_gasSet, int(m_slots[slGasIndex]));
        m_gasByDepth.forget();
        // The gas, setpoint and circuit fields are the same for the whole breathing state.
        SampleRules::applyBreathing(m_pattern, m_fractions[m_gasSlot], int(m_slots[slSetpoint]));
        m_breathing =
            SampleRules::BreathingGas(m_fractions[m_gasSlot], int(m_slots[slSetpoint]), m_sensorDriven);
    }
    m_gasStale = false;
    m_depthStale = false;
    m_gas = gasFor(depth, m_depth);
}

// Inlined whole: a call returns the fields through memory, and reading them back right after the
// callee wrote them field by field stalls every new depth.
Q_ALWAYS_INLINE SampleRules::GasAtDepth RecordWalk::gasFor(std::uint32_t depthValue, float depth)
{
    if (const SampleRules::GasAtDepth *known = m_gasByDepth.find(depthValue))
        return *known;
    const SampleRules::GasAtDepth gas = m_breathing.at(m_rules.ambientPressure(depth));
    m_gasByDepth.keep(gas, depthValue);
    return gas;
}

// The records that follow and carry the depth alone, most of a dive: each segment is the last one
// with the depth and its gas fields replaced, and the sensors, gas group and stop stay as they are.
qsizetype RecordWalk::depthRecords(qsizetype at, int &record, qint32 recordCount, unsigned depthOnly)
{
    const qsizetype fitting = std::min<qsizetype>((m_p.size() - at) / 4, qsizetype(recordCount) - 1 - record);
    if (fitting <= 0 || LE::u16(m_p, at) != depthOnly)
        return at;
    std::vector<TDiveSeg> &segments = m_out.dive.Segment;
    std::vector<TPO2Array> &po2 = m_out.dive.PO2Array;
    const TDiveSeg pattern = m_pattern;
    const TPO2Array cells = m_sensors ? po2.back() : TPO2Array{};
    const bool stop = pattern.FirstStopDepth > 0;
    bool bridged = m_bridger.settled(stop);
    std::uint32_t value = m_slots[slDepth];
    float depth = m_depth;
    SampleRules::GasAtDepth gas = m_gas;
    float maxDepth = m_maxDepth;
    qsizetype count = 0;
    for (; count < fitting && LE::u16(m_p, at) == depthOnly; ++count, at += 4) {
        const std::uint32_t next = LE::u16(m_p, at + 2);
        if (next != value) {
            value = next;
            depth = m_rules.depth(int(value));
            gas = gasFor(value, depth);
        }
        TDiveSeg &seg = segments.emplace_back(pattern);
        seg.Depth = depth;
        gas.to(seg);
        maxDepth = std::max(maxDepth, depth);
        if (!bridged) {
            m_bridger.add(segments, int(segments.size() - 1), stop);
            bridged = m_bridger.settled(stop);
        }
    }
    // The readings stay over the run: appended at once, as byte stores in the loop would make it reload
    // everything it keeps in memory after each of them.
    if (m_sensors)
        po2.insert(po2.end(), size_t(count), cells);
    record += int(count);
    m_slots[slDepth] = value;
    m_depth = depth;
    m_gas = gas;
    m_maxDepth = maxDepth;
    return at;
}

void RecordWalk::finishSegment(int recordNumber)
{
    if (m_gasStale || m_depthStale)
        redoGas();
    std::vector<TDiveSeg> &segments = m_out.dive.Segment;
    TDiveSeg &seg = segments.emplace_back(m_pattern);
    seg.Depth = m_depth;
    m_gas.to(seg);
    m_maxDepth = std::max(m_maxDepth, m_depth);
    m_bridger.add(segments, int(segments.size() - 1), m_pattern.FirstStopDepth > 0);

    if (m_sensors) {
        const std::uint32_t sensor = m_slots[slSensor];
        m_out.dive.PO2Array.push_back({std::uint8_t(sensor), std::uint8_t(sensor >> 8),
                                       std::uint8_t(sensor >> 16), std::uint8_t(sensor >> 24)});
    }
    if (m_gasKind == 3)
        m_bailSwap.record(m_gasSet == 5 ? 2 : (m_gasSet == 4 ? 1 : 0), recordNumber);
}

} // namespace

DecodeStatus decodeTdcLog(QByteArrayView p, const QString &fileName, DecodedLog &out)
{
    if (p.size() < kGasEntriesOffset)
        return DecodeStatus::Defective;
    const qint32 recordCount = LE::i32(p, 288);
    if (recordCount < 3)
        return DecodeStatus::TooShort;
    const int gasCount = LE::u8(p, kGasCountOffset);
    const qsizetype gasEnd = kGasEntriesOffset + gasCount * kLogGasSize;
    const int period = LE::u8(p, 272);
    if (p.size() < gasEnd || period == 0 || recordCount > DeviceLogTables::kMaxSamples)
        return DecodeStatus::Defective;

    const int gasKind = LE::u8(p, 257);
    const bool imperial = (LE::u8(p, 273) >> 4) != 0;
    out.X1SamplePeriodx4 = period * 4;
    out.Base_Units = DeviceLogTables::baseUnits(imperial, LE::u8(p, kSettingsOffset + 22));
    readHeader(p, fileName, out);

    GasSlots gases{};
    for (int e = 0; e < std::min(gasCount, kGasSlotCount); ++e)
        gases[size_t(e)] = readLogGas(p, kGasEntriesOffset + e * kLogGasSize);

    RecordWalk walk(p, gases, out, LE::u16(p, 258), imperial, gasKind, (LE::u8(p, 274) & 0x01) != 0);
    walk.run((gasEnd + 3) & ~qsizetype(3), recordCount);
    const auto segments = qint32(out.dive.Segment.size());
    out.dive.Info.SegCount = segments > 2 ? segments : 0;
    out.dive.Info.MaxDepth = walk.maxDepth();
    return DecodeStatus::Ok;
}
