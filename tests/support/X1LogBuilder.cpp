/*
 * Assembles an X1/DR5 device log for tests from fluent setters. build() concatenates an 88-byte
 * header (72 header bytes and 16 identity bytes), the settings block, the gas table when the gas
 * kind is not 0, and one record per sample. Unless they were set explicitly, the header derives
 * its duration, end time, maximum depth and sample count from the samples. indexEntry, flashLog
 * and flashSamplesOffset cut the same build into the form the flash image keeps, and diveFile
 * wraps it in a DiveFileBuilder. Nothing is computed until a build, so the setters can be called
 * in any order.
 */
#include "X1LogBuilder.h"

#include "DiveFileBuilder.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {

// Seconds per sample, looked up by period index.
constexpr double kPeriodSeconds[] = {0.25, 0.5, 1, 2, 5, 10, 30, 60};

std::uint32_t secondsSince2000(const QDateTime &localTime)
{
    // The clock reading is kept and only relabelled as UTC, so 10:00 in any zone counts as 10:00.
    // Thus 2000-01-01 00:01 gives 60.
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime wall = localTime;
    wall.setTimeSpec(Qt::UTC);
    return std::uint32_t(epoch.secsTo(wall));
}

} // namespace

X1LogBuilder &X1LogBuilder::version(int value)
{
    // The comma operator assigns and then yields *this for chaining.
    return m_version = value, *this;
}
X1LogBuilder &X1LogBuilder::gasKind(int kind)
{
    return m_gasKind = kind, *this;
}
X1LogBuilder &X1LogBuilder::sensorFlag(bool on)
{
    return m_sensorFlag = on, *this;
}
X1LogBuilder &X1LogBuilder::imperial(bool on)
{
    return m_imperial = on, *this;
}
X1LogBuilder &X1LogBuilder::periodIndex(int index)
{
    return m_periodIndex = index, *this;
}
X1LogBuilder &X1LogBuilder::surfacePressure(int millibar)
{
    return m_surfacePressure = millibar, *this;
}
X1LogBuilder &X1LogBuilder::start(const QDateTime &localTime)
{
    return m_start = localTime, *this;
}
X1LogBuilder &X1LogBuilder::end(const QDateTime &localTime)
{
    return m_end = localTime, *this;
}
X1LogBuilder &X1LogBuilder::surfaceIntervalSeconds(std::uint32_t s)
{
    return m_surfaceInterval = s, *this;
}
X1LogBuilder &X1LogBuilder::durationSeconds(std::uint32_t s)
{
    return m_duration = s, *this;
}
X1LogBuilder &X1LogBuilder::diveNumber(int number)
{
    return m_diveNumber = number, *this;
}
X1LogBuilder &X1LogBuilder::maxDepthCm(int centimetres)
{
    return m_maxDepthCm = centimetres, *this;
}
X1LogBuilder &X1LogBuilder::identity(const QByteArray &text)
{
    return m_identity = text, *this;
}
X1LogBuilder &X1LogBuilder::settingsLength(int bytes)
{
    return m_settingsLength = bytes, *this;
}
X1LogBuilder &X1LogBuilder::waterType(int index)
{
    return m_waterType = index, *this;
}

X1LogBuilder &X1LogBuilder::decoModel(int model, int conservatism)
{
    m_decoModel = model;
    m_conservatism = conservatism;
    return *this;
}

X1LogBuilder &X1LogBuilder::cns(int start, int end)
{
    m_cnsStart = start;
    m_cnsEnd = end;
    return *this;
}

X1LogBuilder &X1LogBuilder::battery(int first, int second)
{
    m_batteryFirst = first;
    m_batterySecond = second;
    return *this;
}

X1LogBuilder &X1LogBuilder::gradientFactors(int low, int high)
{
    m_gfLow = low;
    m_gfHigh = high;
    return *this;
}

X1LogBuilder &X1LogBuilder::gas(const LogGas &entry)
{
    return m_gases.push_back(entry), *this;
}
X1LogBuilder &X1LogBuilder::gasTable(const std::vector<LogGas> &entries)
{
    return m_gases = entries, *this;
}
X1LogBuilder &X1LogBuilder::sample(const X1Sample &sample)
{
    return m_samples.push_back(sample), *this;
}

X1LogBuilder &X1LogBuilder::samples(const std::vector<X1Sample> &samples)
{
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    return *this;
}

X1LogBuilder &X1LogBuilder::storedSampleCount(std::int32_t count)
{
    return m_storedCount = count, *this;
}

int X1LogBuilder::sampleSize() const
{
    // Gas kind 0 always gives 6-byte samples, whatever the version. Version 1 stays at 18 bytes
    // even with the sensor flag set.
    if (m_gasKind == 0)
        return 6;
    if (m_version == 1)
        return 18;
    return m_sensorFlag ? 22 : 18;
}

QByteArray X1LogBuilder::header() const
{
    QByteArray h(72 + 16, '\0'); // header and device identity
    // The index is clamped only for this lookup; the raw value is still written at byte 71.
    const double period = kPeriodSeconds[std::clamp(m_periodIndex, 0, 7)];
    // The duration truncates to whole seconds. 120 samples at index 4 (5 s) give 600, but 3
    // samples at 0.25 s give 0.
    const auto duration = m_duration.value_or(std::uint32_t(m_samples.size() * period));
    const QDateTime end = m_end.value_or(m_start.addSecs(duration));
    // The header depth is at least maxDepthCm(), raised by any deeper sample.
    int maxDepth = m_maxDepthCm;
    for (const X1Sample &s : m_samples)
        maxDepth = std::max(maxDepth, s.depthCm);

    LE::putU8(h, 1, std::uint8_t(m_version));
    LE::putU16(h, 2, std::uint16_t(m_surfacePressure));
    LE::putU32(h, 4, secondsSince2000(m_start));
    LE::putU32(h, 8, secondsSince2000(end));
    LE::putU32(h, 12, m_surfaceInterval);
    LE::putU32(h, 16, duration);
    // storedSampleCount() lets the header disagree with the samples actually written.
    LE::putI32(h, 28, m_storedCount.value_or(std::int32_t(m_samples.size())));
    LE::putU16(h, 34, std::uint16_t(maxDepth));
    // The dive number is stored 0-based.
    LE::putU16(h, 40, std::uint16_t(m_diveNumber - 1));
    // Gas kind goes in bits 0-1, the sensor flag in bit 2 and imperial in bit 7.
    const int flags = (m_gasKind & 0x03) | (m_sensorFlag ? 0x04 : 0) | (m_imperial ? 0x80 : 0);
    LE::putU8(h, 70, std::uint8_t(flags));
    LE::putU8(h, 71, std::uint8_t(m_periodIndex));
    // The identity is cut at 16 bytes; a shorter one leaves the rest zero.
    std::memcpy(h.data() + 72, m_identity.constData(), size_t(std::min<qsizetype>(m_identity.size(), 16)));
    return h;
}

QByteArray X1LogBuilder::settingsBlock() const
{
    // Gas kind 0 gets a fixed 4-byte block whose length byte says 4; settingsLength() is ignored
    // here.
    if (m_gasKind == 0) {
        QByteArray block(4, '\0');
        block[0] = char(4);
        block[2] = char(m_waterType);
        return block;
    }
    // The block is allocated at 38 bytes or more so that bytes up to 37 can be written, then cut
    // to the requested length. With 36, the gradient factor bytes are dropped. A negative length
    // gives an empty block.
    QByteArray block(std::max(m_settingsLength, 38), '\0');
    block[0] = char(m_settingsLength);
    block[2] = char(m_waterType);
    block[3] = char(m_gases.size());
    // The model goes in the low nibble and the conservatism in the high nibble.
    block[5] = char((m_decoModel & 0x0F) | (m_conservatism << 4));
    block[32] = char(m_cnsStart);
    block[33] = char(m_cnsEnd);
    block[34] = char(m_batteryFirst);
    block[35] = char(m_batterySecond);
    block[36] = char(m_gfLow);
    block[37] = char(m_gfHigh);
    // A block shorter than the fields it holds overlaps the gas table, as the length byte says.
    block.truncate(std::max(m_settingsLength, 0));
    return block;
}

QByteArray X1LogBuilder::sampleBytes(const X1Sample &s) const
{
    QByteArray out(sampleSize(), '\0');
    LE::putU16(out, 0, std::uint16_t(s.depthCm));
    LE::putI16(out, 2, std::int16_t(s.temp));
    // A 6-byte sample ends after depth and temperature. In longer samples, bytes 4-7 and 15 stay
    // zero.
    if (out.size() == 6)
        return out;
    LE::putU16(out, 8, std::uint16_t(s.firstStopCm));
    // Minutes 99 with low bits 0 give 396.
    LE::putU16(out, 10, std::uint16_t((s.minutes << 2) | (s.minuteLowBits & 0x03)));
    LE::putU8(out, 12, std::uint8_t(s.setpoint));
    LE::putU8(out, 13, std::uint8_t(s.stopTime));
    LE::putU8(out, 14, std::uint8_t((s.gasSlot << 2) | (s.gasLowBits & 0x03)));
    LE::putU16(out, 16, std::uint16_t(s.errors));
    if (out.size() == 22)
        std::memcpy(out.data() + 18, s.sensor.data(), 4);
    return out;
}

QByteArray X1LogBuilder::build() const
{
    QByteArray log = header();
    log += settingsBlock();
    // The gas table is left out for gas kind 0 even when gases were added.
    if (m_gasKind != 0) {
        for (const LogGas &gas : m_gases)
            log += gas.bytes();
    }
    log.reserve(log.size() + qsizetype(m_samples.size()) * sampleSize());
    for (const X1Sample &s : m_samples)
        log += sampleBytes(s);
    return log;
}

QByteArray X1LogBuilder::indexEntry() const
{
    // The index entry is the header without the identity bytes.
    return header().left(72);
}

QByteArray X1LogBuilder::flashLog() const
{
    // Drops the 72 header bytes and the 16 identity bytes.
    return build().mid(72 + 16);
}

int X1LogBuilder::flashSamplesOffset() const
{
    // Samples come last, so their offset is the flash log size minus the sample bytes. For gas
    // kind 0 with 3 samples, that is 22 - 18 = 4.
    return int(flashLog().size() - qsizetype(m_samples.size()) * sampleSize());
}

DiveFileBuilder X1LogBuilder::diveFile() const
{
    const qsizetype dash = m_identity.indexOf('-');
    // The serial is the identity up to the first dash: "4711-2.13" gives "4711". Without a dash,
    // the whole identity is used.
    const QByteArray serial = dash < 0 ? m_identity : m_identity.left(dash);
    return DiveFileBuilder(build())
        .serial(QString::fromLatin1(serial))
        .diveNumber(m_diveNumber)
        .date(m_start.date());
}
