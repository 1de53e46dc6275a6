/*
 * Encodes a TDC-3 device log from values that the setters only store until build() is called.
 * build() writes a 112-byte header and settings block, a gas count byte, a zero byte and each
 * gas's bytes, then pads to a multiple of four. It then writes the queued records in the order
 * they were added, followed by the end record unless it was switched off. Sample records go
 * through encodeRecord under the mapping chosen by the latest config record before them, starting
 * at 1. header() derives the duration, end time and record count from the queued records unless
 * they were set explicitly.
 */
#include "TdcLogBuilder.h"

#include "DiveFileBuilder.h"
#include "LittleEndian.h"

namespace {

std::uint32_t unixSeconds(const QDateTime &localTime, int timeZoneQuarters)
{
    // Reads the wall-clock fields as UTC and then subtracts the zone offset; for example, 10:00
    // with 4 quarters (one hour) gives the seconds for 09:00 UTC.
    QDateTime wall = localTime;
    wall.setTimeSpec(Qt::UTC);
    return std::uint32_t(wall.toSecsSinceEpoch() - timeZoneQuarters * 15 * 60);
}

// The slot a mask bit stands for: mapping 2 one to one, mapping 1 skips slot 1.
int bitForSlot(int slot, int mapping)
{
    // Any mapping other than 2 behaves like mapping 1 here. Under mapping 1, slot 2 uses bit 1 and
    // slot 13 uses bit 12, while slot 1 gets -1 and is never written.
    if (mapping == 2 || slot == 0)
        return slot;
    return slot == 1 ? -1 : slot - 1;
}

void appendField(QByteArray &out, std::uint32_t value, int size)
{
    // Writes little-endian, keeping only the low size bytes of the value.
    for (int i = 0; i < size; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

TdcLogBuilder &TdcLogBuilder::version(int value)
{
    // Each setter stores its value and returns the builder through the comma operator so that
    // calls chain; no value is checked.
    return m_version = value, *this;
}
TdcLogBuilder &TdcLogBuilder::gasKind(int kind)
{
    return m_gasKind = kind, *this;
}
TdcLogBuilder &TdcLogBuilder::surfacePressure(int millibar)
{
    return m_surfacePressure = millibar, *this;
}
TdcLogBuilder &TdcLogBuilder::diveNumber(int number)
{
    return m_diveNumber = number, *this;
}
TdcLogBuilder &TdcLogBuilder::start(const QDateTime &localTime)
{
    return m_start = localTime, *this;
}
TdcLogBuilder &TdcLogBuilder::end(const QDateTime &localTime)
{
    return m_end = localTime, *this;
}
TdcLogBuilder &TdcLogBuilder::timeZoneQuarters(int quarters)
{
    return m_timeZoneQuarters = quarters, *this;
}
TdcLogBuilder &TdcLogBuilder::surfaceIntervalSeconds(std::uint32_t s)
{
    return m_surfaceInterval = s, *this;
}
TdcLogBuilder &TdcLogBuilder::durationSeconds(std::uint32_t s)
{
    return m_duration = s, *this;
}
TdcLogBuilder &TdcLogBuilder::periodSeconds(int seconds)
{
    return m_period = seconds, *this;
}

TdcLogBuilder &TdcLogBuilder::imperial(bool depth, bool temperature)
{
    m_imperialDepth = depth;
    m_imperialTemp = temperature;
    return *this;
}

TdcLogBuilder &TdcLogBuilder::sensors(bool on)
{
    return m_sensors = on, *this;
}

TdcLogBuilder &TdcLogBuilder::cns(int start, int end)
{
    m_cnsStart = start;
    m_cnsEnd = end;
    return *this;
}

TdcLogBuilder &TdcLogBuilder::battery(int start, int end)
{
    m_batteryStart = start;
    m_batteryEnd = end;
    return *this;
}

TdcLogBuilder &TdcLogBuilder::firmware(int versionTimes100)
{
    return m_firmware = versionTimes100, *this;
}
TdcLogBuilder &TdcLogBuilder::noClosingValues(bool on)
{
    return m_noClosingValues = on, *this;
}
TdcLogBuilder &TdcLogBuilder::waterType(int index)
{
    return m_waterType = index, *this;
}
TdcLogBuilder &TdcLogBuilder::decoModel(int model)
{
    return m_decoModel = model, *this;
}
TdcLogBuilder &TdcLogBuilder::vpmConservatism(int value)
{
    return m_vpmConservatism = value, *this;
}

TdcLogBuilder &TdcLogBuilder::gradientFactors(int low, int high)
{
    m_gfLow = low;
    m_gfHigh = high;
    return *this;
}

TdcLogBuilder &TdcLogBuilder::surfacingGradientFactor(int value)
{
    return m_gfs = value, *this;
}
TdcLogBuilder &TdcLogBuilder::gas(const LogGas &entry)
{
    return m_gases.push_back(entry), *this;
}
TdcLogBuilder &TdcLogBuilder::gasTable(const std::vector<LogGas> &entries)
{
    return m_gases = entries, *this;
}
TdcLogBuilder &TdcLogBuilder::serial(const QString &serial)
{
    return m_serial = serial, *this;
}

TdcLogBuilder &TdcLogBuilder::sample(const TdcSample &sample)
{
    // Only the sample is queued here; the mapping it is encoded under is decided when build()
    // walks the records.
    m_records.push_back({Record::Sample, sample, 0, {}});
    return *this;
}

TdcLogBuilder &TdcLogBuilder::samples(const std::vector<TdcSample> &samples)
{
    m_records.reserve(m_records.size() + samples.size());
    for (const TdcSample &s : samples)
        sample(s);
    return *this;
}

TdcLogBuilder &TdcLogBuilder::config(int mapping)
{
    // The new mapping affects only the sample records queued after this one, and only once build()
    // reaches it.
    m_records.push_back({Record::Config, {}, mapping, {}});
    return *this;
}

TdcLogBuilder &TdcLogBuilder::emptyRecord()
{
    // Two zero bytes read as a mask with no fields and no field bytes.
    return rawRecord(QByteArray(2, '\0'));
}
TdcLogBuilder &TdcLogBuilder::erasedRecord()
{
    return rawRecord(QByteArray(2, '\xFF'));
}

TdcLogBuilder &TdcLogBuilder::rawRecord(const QByteArray &bytes)
{
    m_records.push_back({Record::Raw, {}, 0, bytes});
    return *this;
}

TdcLogBuilder &TdcLogBuilder::withoutEndRecord()
{
    return m_endRecord = false, *this;
}
TdcLogBuilder &TdcLogBuilder::recordCount(std::int32_t count)
{
    return m_recordCount = count, *this;
}

int TdcLogBuilder::recordsWritten() const
{
    // The end record is counted too, so three samples plus the end record give 4.
    return int(m_records.size()) + (m_endRecord ? 1 : 0);
}

QByteArray TdcLogBuilder::encodeRecord(const TdcSample &s, int mapping)
{
    std::uint16_t mask = 0;
    QByteArray fields;
    const auto add = [&](int slot, const auto &field, int size) {
        // Fields are appended in slot order, so their bytes follow the mask bits from lowest to
        // highest.
        const int bit = bitForSlot(slot, mapping);
        // An unset field, or a slot that the mapping gives no bit, adds neither a bit nor any
        // bytes.
        if (!field || bit < 0)
            return;
        mask |= std::uint16_t(1u << bit);
        appendField(fields, std::uint32_t(*field), size);
    };
    add(0, s.errors, 4);
    add(1, s.slot1, 4);
    // The sensor array cannot be cast to an integer, so it bypasses add: the bytes a b c d are
    // stored as b a d c.
    if (s.sensor && bitForSlot(2, mapping) >= 0) {
        const auto &c = *s.sensor;
        mask |= std::uint16_t(1u << bitForSlot(2, mapping));
        // Each 16-bit half is stored with its two bytes exchanged.
        fields += char(c[1]);
        fields += char(c[0]);
        fields += char(c[3]);
        fields += char(c[2]);
    }
    add(3, s.slot3, 4);
    add(4, s.temp, 2);
    add(5, s.depthCm, 2);
    add(6, s.stopDepthCm, 2);
    add(7, s.slot7, 2);
    add(8, s.slot8, 2);
    add(9, s.tts, 2);
    add(10, s.stopOrNdl, 1);
    add(11, s.setpoint, 1);
    add(12, s.gasIndex, 1);
    add(13, s.gasSetBits, 1);
    // The field bytes are padded to an even length; for example, depth (2 bytes) plus gas index (1
    // byte) gives 3 bytes and then one zero.
    if (fields.size() % 2)
        fields += '\0';
    // The mask comes first as a little-endian word. Depth alone under mapping 1 sets bit 4 (slot 5
    // minus one), which gives the mask 0x0010 followed by two depth bytes.
    QByteArray out(2, '\0');
    LE::putU16(out, 0, mask);
    return out + fields;
}

QByteArray TdcLogBuilder::header() const
{
    // The first 64 bytes are the header and bytes 64 to 111 are the settings block; any position
    // not written stays zero.
    QByteArray h(64 + 48, '\0'); // header and settings block
    const qsizetype sampleCount = std::count_if(m_records.begin(), m_records.end(),
                                                [](const Record &r) { return r.kind == Record::Sample; });
    // Without an explicit duration, the duration is samples times period, so six samples at 2 s
    // give 12 s. Config and raw records are not counted.
    const auto duration = m_duration.value_or(std::uint32_t(sampleCount * m_period));
    // Without an explicit end, the end is the start plus the duration.
    const QDateTime end = m_end.value_or(m_start.addSecs(duration));
    LE::putU8(h, 0, std::uint8_t(m_version));
    LE::putU8(h, 1, std::uint8_t(m_gasKind));
    LE::putU16(h, 2, std::uint16_t(m_surfacePressure));
    LE::putI32(h, 4, m_diveNumber);
    LE::putU32(h, 8, unixSeconds(m_start, m_timeZoneQuarters));
    LE::putU32(h, 12, m_surfaceInterval);
    LE::putU8(h, 16, std::uint8_t(m_period));
    // Bit 0x10 marks imperial depth and bit 0x01 marks imperial temperature.
    LE::putU8(h, 17, std::uint8_t((m_imperialDepth ? 0x10 : 0) | (m_imperialTemp ? 0x01 : 0)));
    LE::putU8(h, 18, m_sensors ? 1 : 0);
    // A negative offset is stored as its two's-complement byte; for example, -4 becomes 0xFC.
    LE::putU8(h, 19, std::uint8_t(std::int8_t(m_timeZoneQuarters)));
    LE::putU8(h, 20, std::uint8_t(m_cnsStart));
    LE::putU8(h, 21, std::uint8_t(m_batteryStart));
    LE::putU16(h, 22, std::uint16_t(m_firmware));
    LE::putU32(h, 24, unixSeconds(end, m_timeZoneQuarters));
    LE::putU32(h, 28, duration);
    LE::putI32(h, 32, m_recordCount.value_or(recordsWritten()));
    // The word is 0xFFFF when closing values are switched off, and 0 otherwise.
    LE::putU16(h, 42, m_noClosingValues ? 0xFFFF : 0);
    LE::putU8(h, 60, std::uint8_t(m_cnsEnd));
    LE::putU8(h, 61, std::uint8_t(m_batteryEnd));
    LE::putU8(h, 64 + 22, std::uint8_t(m_waterType));
    LE::putU8(h, 64 + 24, std::uint8_t(m_decoModel));
    LE::putU8(h, 64 + 28, std::uint8_t(m_vpmConservatism));
    LE::putU8(h, 64 + 32, std::uint8_t(m_gfLow));
    LE::putU8(h, 64 + 36, std::uint8_t(m_gfHigh));
    LE::putU8(h, 64 + 40, std::uint8_t(m_gfs));
    return h;
}

QByteArray TdcLogBuilder::build() const
{
    QByteArray log = header();
    // A single gas-count byte and a zero byte come before the gas entries.
    log += char(m_gases.size());
    log += '\0';
    for (const LogGas &gas : m_gases)
        log += gas.bytes();
    // Records start on a multiple of four from the start of the payload (the log sits at 256).
    while (log.size() % 4)
        log += '\0';
    // With no gases the log is 114 bytes and gets padded to 116. Mapping 1 applies until the first
    // config record.
    int mapping = 1;
    for (const Record &r : m_records) {
        switch (r.kind) {
        case Record::Sample:
            log += encodeRecord(r.sample, mapping);
            break;
        case Record::Config: {
            QByteArray word(4, '\0');
            // A config record is the word 0xDA1A followed by the new mapping, both little-endian;
            // the change applies from the next sample on.
            LE::putU16(word, 0, 0xDA1A);
            LE::putU16(word, 2, std::uint16_t(r.mapping));
            log += word;
            mapping = r.mapping;
            break;
        }
        case Record::Raw:
            // Raw bytes are appended exactly as given, with no padding or mask.
            log += r.raw;
            break;
        }
    }
    if (m_endRecord)
        log += QByteArray("\x2A\xDA", 2);
    return log;
}

DiveFileBuilder TdcLogBuilder::diveFile() const
{
    // Builds the log again and passes the stored serial, dive number and start date along with it.
    return DiveFileBuilder(build()).serial(m_serial).diveNumber(m_diveNumber).date(m_start.date());
}
