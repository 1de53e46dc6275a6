/*
 * Turns a raw X1 or DR5 configuration record into readable report lines. recordVersion picks the
 * record layout from marker words, and build checks the X1 firmware number. build then pads the
 * chosen record and has a Builder append its sections to one CRLF-separated text, which it splits
 * into lines. A Fields table maps each setting to its offset in either layout, and most settings
 * are shown by indexing a word table with the stored byte.
 */
#include "ConfigReport.h"

#include "LittleEndian.h"
#include "Rounding.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace ConfigReport {

namespace {

// The three X1 markers and the DR5 marker are read as a 32-bit word at offset 4 of their record.
constexpr std::uint32_t kMarkV1 = 0x389A01A0;
constexpr std::uint32_t kMarkV2 = 0x389A01B8;
constexpr std::uint32_t kMarkV3 = 0x389A01F0;
constexpr std::uint32_t kMarkDr5 = 0x45AB9DC2;
// Used with roundHalfEven; for example, 500 cm gives 16.4045, shown as 16.
constexpr double kFeetPerCm = 0.032809;
const QString kBreak = QStringLiteral("\r\n");

using Table = std::initializer_list<const char *>;
const Table kDepthUnits = {"Meters", "Feet"};
const Table kTempUnits = {"Celsius", "Fahranheit"};
const Table kSpeedUnits = {"mps", "fpm", "percent", "mpm"};
const Table kSalinity = {"Fresh", "Mixed", "Low salt", "Med salt", "High salt", "EN13319"};
const Table kTapStrength = {"Soft", "Med", "Hard"};
const Table kDisplaySize = {"Small", "Big"};
const Table kX1Brightness = {"Off", "Low", "Med", "High"};
const Table kDr5Brightness = {"Auto", "Low", "Med", "High"};
const Table kFlip = {"Top up", "Btm up"};
const Table kLogPeriod = {"0.25", "0.50", "1", "2", "5", "10", "30", "60"};
const Table kDiveType = {"BottomTimer", "OpenCircuit", "ClosedCircuit", "SemiCircuit"};
const Table kAlarms = {"Off", "Silent", "On"};
const Table kExtraInfo = {"Temp", "AvgDepth", "CNS", "ppO2", "CNS ppO2", "All"};
const Table kOffOn = {"Off", "On"};
const Table kDecoModel = {"Gauge mode", "VPM-B", "VPM-B/E", "VPM-B/FBO", "ZHL-GF", "VPM-B + GFS"};
// Values 0 to 2 all show as "Stops".
const Table kCeilings = {"Stops", "Stops", "Stops", "Direct"};
// The first three entries are metric and the last three are in feet; deco uses units × 3 + byte,
// so feet with byte 1 gives "15ft".
const Table kLastStop = {"3m", "4.5m", "6m", "10ft", "15ft", "20ft"};
// displayTimes subtracts one before looking up, so byte 1 shows "None" and byte 0 shows "-1".
const Table kStandby = {"None", "15 mins", "30 mins", "2 hours", "6 hours", "12 hours", "to 6PM", "Always"};
constexpr int kClosedCircuit = 2;
constexpr int kModelZhlGf = 4;
constexpr int kModelVpmGfs = 5;

// A value outside its table shows as its number.
QString word(const Table &table, int index)
{
    if (index >= 0 && index < int(table.size()))
        return QLatin1String(*(table.begin() + index));
    return QString::number(index);
}

// Field offsets of the two record kinds; -1 where the record has no such field.
struct Fields
{
    // These are byte offsets into the padded record.
    int depthUnits, tempUnits, salinity, brightness, speedUnits, surfaceMenus, surfaceDisplay,
        underwaterMenus, compassDisplay, menuTaps, tapStrength, logPeriod, depthAlarm1, depthAlarm2, ascent,
        descent, alarmsMode, diveType, flip, displaySize, startSetPoint, standby, extraInfo, buzzer,
        magneticVariation, setPointFlags, swapValue, watchFlags, bail1Alarm, bail2Alarm, mixes, diluents,
        bail1Gases, bail2Gases;
    bool wideDisplayTimes; // 16-bit surface times
};

constexpr Fields kX1Fields{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 28, 30,  32,  34,  42,   43,
                           44, 45, 49, 52, 53, 54, 55, 56, 57, 58, 60, 61, 64, 144, 224, 264, false};
// Every -1 field here is read only when m_x1 is true, and m_x1 is always false when this table is
// chosen (version 4).
constexpr Fields kDr5Fields{384, 383, 385, 387, -1,  404, 406, 391, -1,  -1,  -1,  389,
                            366, -1,  368, 370, -1,  393, 388, -1,  397, -1,  -1,  -1,
                            -1,  399, 400, -1,  401, 402, 12,  92,  172, 212, true};

// The record being shown, padded to its size with the fill of a record nobody wrote.
class Record
{
public:
    // The record is cut to size and padded with 0xFF, so every read below size stays in bounds;
    // for example, 100 bytes of input with size 400 gain 300 bytes of 0xFF.
    Record(QByteArrayView bytes, int size)
        : m_bytes(bytes.first(std::min<qsizetype>(size, bytes.size())).toByteArray())
    {
        if (m_bytes.size() < size)
            m_bytes.append(QByteArray(size - m_bytes.size(), char(0xFF)));
    }
    int u8(int offset) const { return LE::u8(m_bytes, offset); }
    int i8(int offset) const { return static_cast<std::int8_t>(m_bytes[offset]); }
    int u16(int offset) const { return LE::u16(m_bytes, offset); }
    std::uint32_t u32(int offset) const { return LE::u32(m_bytes, offset); }

private:
    QByteArray m_bytes;
};

class Builder
{
public:
    // The field layout follows the version alone; a version-4 record from an X1 device is still
    // shown as a DR5.
    Builder(Device device, int version, const Record &record, const QLocale &locale)
        : m_x1(device == Device::X1 && version != 4), m_version(version), m_r(record),
          m_f(version == 4 ? kDr5Fields : kX1Fields), m_locale(locale)
    {}

    QString text();

private:
    int byte(int offset) const { return m_r.u8(offset); }
    int depthUnits() const { return byte(m_f.depthUnits); }
    int diveType() const { return byte(m_f.diveType); }
    QString setPoint(int value) const
    {
        // The value is in hundredths; for example, 130 gives "1.30" and 0 gives "OC".
        return value == 0 ? QStringLiteral("OC") : m_locale.toString(value * 0.01, 'f', 2);
    }
    QString depthCode(int value) const;
    QString scaled(int centimetres) const;
    void settings();
    void deco();
    void conservatismLine(int slot);
    int model(int slot) const;
    void gases();
    void gasLine(int number, int offset, bool withSetPoint);
    void displayTimes();
    void alarms();

    bool m_x1;
    int m_version;
    // The record and locale are held by reference and must outlive the Builder; build uses the
    // Builder within one expression.
    const Record &m_r;
    const Fields &m_f;
    const QLocale &m_locale;
    QString m_t;
};

// Any other value is a signed count of 3 m or 10 ft steps; 0x0A gives 30m or 100ft, and 0xF6 gives
// -30m or -100ft.
QString Builder::depthCode(int value) const
{
    if (value == 0xFF)
        return QStringLiteral("BTM");
    if (value == 0)
        return QStringLiteral("pp");
    const int signedValue = static_cast<std::int8_t>(value);
    return depthUnits() != 0 ? QString::number(signedValue * 10) + QStringLiteral("ft")
                             : QString::number(signedValue * 3) + QStringLiteral("m");
}

// A depth or speed in centimetres in the record's depth unit; empty for an unknown unit.
QString Builder::scaled(int centimetres) const
{
    if (depthUnits() == 0)
        return QString::number(roundHalfEven(centimetres * 0.01));
    if (depthUnits() == 1)
        return QString::number(roundHalfEven(centimetres * kFeetPerCm));
    return {};
}

// The sections are appended in a fixed order: settings, dive config (deco and gases), display
// times, alarms, and then the compass for X1 only.
QString Builder::text()
{
    m_t = (m_x1 ? QStringLiteral("X1") : QStringLiteral("DR5")) + QStringLiteral(" Settings:") + kBreak;
    settings();
    m_t += kBreak + QStringLiteral("Dive config:") + kBreak;
    deco();
    displayTimes();
    alarms();
    if (m_x1) {
        // A signed byte: -5 shows as "5W" and 5 shows as "5E".
        const int variation = m_r.i8(m_f.magneticVariation);
        m_t +=
            kBreak + QStringLiteral("Compass settings:") + kBreak + QStringLiteral("  Magnetic variation = ");
        if (variation == 0)
            m_t += QStringLiteral("none");
        else if (variation < 0)
            m_t += QString::number(-variation) + QStringLiteral("W");
        else
            m_t += QString::number(variation) + QStringLiteral("E");
    }
    m_t += kBreak;
    return m_t;
}

// Fields a DR5 lacks are skipped, but their line breaks are still written, so both devices print
// the same number of lines.
void Builder::settings()
{
    m_t += QStringLiteral("  Depth = ") + word(kDepthUnits, depthUnits()) + u',';
    m_t += QStringLiteral("  Temp = ") + word(kTempUnits, byte(m_f.tempUnits)) + u',';
    if (m_x1)
        m_t += QStringLiteral("  Speed = ") + word(kSpeedUnits, byte(m_f.speedUnits));
    m_t += kBreak;
    m_t += QStringLiteral("  Salinity = ") + word(kSalinity, byte(m_f.salinity)) + u',';
    if (m_x1) {
        m_t += QStringLiteral("  Menu taps = ") + QString::number(byte(m_f.menuTaps)) + u',';
        m_t += QStringLiteral("  Tap strength = ") + word(kTapStrength, byte(m_f.tapStrength)) + kBreak;
        m_t += QStringLiteral("  UW display = ") + word(kDisplaySize, byte(m_f.displaySize)) + u',';
    } else {
        m_t += kBreak;
    }
    m_t += QStringLiteral("  Brightness = ") +
           word(m_x1 ? kX1Brightness : kDr5Brightness, byte(m_f.brightness)) + u',';
    m_t += QStringLiteral("  Flip screen = ") + word(kFlip, byte(m_f.flip)) + kBreak;
    m_t += QStringLiteral("  Log period = ") + word(kLogPeriod, byte(m_f.logPeriod)) + u',';
    m_t += QStringLiteral("  Dive type = ") + word(kDiveType, diveType()) + u',';
    if (m_x1) {
        m_t += QStringLiteral("  Alarms = ") + word(kAlarms, byte(m_f.alarmsMode)) + kBreak;
        m_t += QStringLiteral("  Extra info = ") + word(kExtraInfo, byte(m_f.extraInfo)) + u',';
        m_t += QStringLiteral("  Buzzer = ") + QString::number(byte(m_f.buzzer)) + kBreak;
    } else {
        m_t += kBreak;
    }
    // A DR5 has no watch byte, so both switches show Off. Bit 1 is the stopwatch and bit 0 the
    // bookmarks.
    const int watch = m_x1 ? byte(m_f.watchFlags) : 0;
    m_t += QStringLiteral("  Stopwatch = ") + word(kOffOn, (watch >> 1) & 1) + u',';
    m_t += QStringLiteral("  Bookmarks = ") + word(kOffOn, watch & 1) + kBreak;
}

// Version 1 has a single model byte and ignores the slot. Versions 3 and 4 keep the model in the
// low three bits of the slot's byte.
int Builder::model(int slot) const
{
    switch (m_version) {
    case 1:
        return byte(384);
    case 2:
        return byte(404 + slot);
    case 3:
        return byte(384 + slot) & 7;
    default:
        return byte(332 + slot) & 7;
    }
}

// In versions 3 and 4, the model byte holds the GF low in its top five bits (times 5), and the
// byte three further on holds the GF high the same way plus the conservatism in its low three
// bits. For example, model byte 0x6C (ZHL-GF, 13) with 0x98 (19, 0) gives "65/95".
void Builder::conservatismLine(int slot)
{
    QString value;
    if (m_version == 1) {
        value = QString::number(byte(385));
    } else if (m_version == 2) {
        value = QString::number(byte(407 + slot));
    } else {
        const int base = m_version == 3 ? 384 : 332;
        const int modelByte = byte(base + slot);
        const int second = byte(base + 3 + slot);
        const int conservatism = second & 7;
        const int high = (second >> 3) * 5;
        const int low = (modelByte >> 3) * 5;
        if ((modelByte & 7) == kModelVpmGfs)
            value = QString::number(conservatism) + QStringLiteral(" / ") + QString::number(high);
        else if ((modelByte & 7) == kModelZhlGf)
            value = QString::number(low) + u'/' + QString::number(high);
        else
            value = QString::number(conservatism);
    }
    m_t += QStringLiteral("  Conservatism = ") + value + kBreak;
}

void Builder::deco()
{
    // Dive type 0 ends the dive-config section here, so no gas lines are printed.
    if (diveType() == 0) {
        m_t += QStringLiteral("  Deco model = Guage mode") + kBreak;
        return;
    }
    m_t += QStringLiteral("  Deco model = ") + word(kDecoModel, model(0)) + u',';
    conservatismLine(0);
    if (m_version >= 2 && diveType() == kClosedCircuit) {
        for (int slot = 1; slot <= 2; ++slot) {
            m_t += QStringLiteral("  Bail %1 model = ").arg(slot) + word(kDecoModel, model(slot)) + u',';
            conservatismLine(slot);
        }
        const auto alarm = [this](int offset) {
            const int value = byte(offset);
            // A 0 byte shows as OFF; any other value is multiplied by 5.
            return value == 0 ? QStringLiteral("OFF") : QString::number(value * 5);
        };
        m_t += QStringLiteral("  Bail 1 alarm = ") + alarm(m_f.bail1Alarm) + u',';
        m_t += QStringLiteral("  Bail 2 alarm = ") + alarm(m_f.bail2Alarm) + kBreak;
    }
    // This is indexed by version 1–4; build never constructs a Builder for version 0. The ceilings
    // byte is followed by the last-stop byte and, for versions up to 3, the extended-stops byte.
    static constexpr std::array<int, 5> kCeilingsAt{0, 386, 410, 390, 338};
    const int ceilings = kCeilingsAt[m_version];
    const int lastStop = byte(ceilings + 1);
    // Depth units above 1 have no matching entry in kLastStop, so the raw byte is printed.
    const int lastStopIndex = depthUnits() <= 1 ? depthUnits() * 3 + lastStop : -1;
    m_t += QStringLiteral("  Last stop = ") +
           (lastStopIndex >= 0 ? word(kLastStop, lastStopIndex) : QString::number(lastStop)) + u',';
    m_t += QStringLiteral("  Ceilings = ") + word(kCeilings, byte(ceilings)) + kBreak;
    if (m_version <= 3)
        m_t += QStringLiteral("  Extended stops = ") + word(kOffOn, byte(ceilings + 2)) + kBreak;
    gases();
}

// A gas entry is 8 bytes: setpoint, N2 %, He %, MOD code, and a byte that marks the entry as used
// when nonzero. O2 is the rest; for example, N2 45 and He 35 give O2=20%.
void Builder::gasLine(int number, int offset, bool withSetPoint)
{
    m_t += QStringLiteral("  ") + QString::number(number) + QStringLiteral(".  ");
    if (byte(offset + 4) != 0) {
        const int n2 = m_r.i8(offset + 1);
        const int he = m_r.i8(offset + 2);
        m_t += QStringLiteral("O2=%1%  He=%2%").arg(100 - n2 - he).arg(he);
        if (withSetPoint)
            m_t += QStringLiteral("  SP=") + setPoint(byte(offset));
        m_t += QStringLiteral("  MOD=") + depthCode(byte(offset + 3));
    }
    m_t += kBreak;
}

void Builder::gases()
{
    // Open-circuit types list 10 mixes. Closed circuit lists 10 diluents and two groups of 5
    // bailout gases, each entry 8 bytes apart.
    if (diveType() != kClosedCircuit) {
        m_t += kBreak + QStringLiteral("Mix settings:") + kBreak;
        for (int i = 0; i < 10; ++i)
            gasLine(i + 1, m_f.mixes + 8 * i, false);
        return;
    }
    m_t += QStringLiteral("  Starting SP = ") + setPoint(byte(m_f.startSetPoint));
    const int flags = byte(m_f.setPointFlags);
    const int swap = byte(m_f.swapValue);
    // When both flags are set, the time-based swap (0x10) takes precedence over the depth-based
    // one (0x20).
    if (flags & 0x10) {
        m_t += QStringLiteral("  Auto SP swap = ") + QString::number(swap) + QStringLiteral(" mins");
    } else if (flags & 0x20) {
        const int depth = static_cast<std::int8_t>(swap);
        m_t += QStringLiteral("  Auto SP swap = ") + (depthUnits() != 0
                                                          ? QString::number(depth * 10) + QStringLiteral("ft")
                                                          : QString::number(depth * 3) + QStringLiteral("m"));
    } else {
        m_t += QStringLiteral("  Auto SP swap = Off");
    }
    m_t += kBreak;
    const auto group = [this](const char *title, int offset, int count) {
        m_t += kBreak + QLatin1String(title) + kBreak;
        for (int i = 0; i < count; ++i)
            gasLine(i + 1, offset + 8 * i, true);
    };
    group("Diluent settings:", m_f.diluents, 10);
    group("Bailout 1 settings:", m_f.bail1Gases, 5);
    group("Bailout 2 settings:", m_f.bail2Gases, 5);
}

void Builder::displayTimes()
{
    const auto time = [this](int offset) {
        // The DR5 layout stores these two surface times as 16-bit values.
        return m_f.wideDisplayTimes ? m_r.u16(offset) : byte(offset);
    };
    m_t += kBreak + QStringLiteral("Display Times:") + kBreak;
    m_t += QStringLiteral("  Surface display = ") + QString::number(time(m_f.surfaceDisplay)) +
           QStringLiteral(" mins,");
    m_t += QStringLiteral("  Surface menus = ") + QString::number(time(m_f.surfaceMenus)) +
           QStringLiteral(" mins") + kBreak;
    if (m_x1)
        m_t += QStringLiteral("  Standby time = ") + word(kStandby, byte(m_f.standby) - 1) + u',';
    m_t += QStringLiteral("  Underwater menus = ") + QString::number(byte(m_f.underwaterMenus)) +
           QStringLiteral(" secs") + kBreak;
    if (m_x1)
        m_t += QStringLiteral("  Compass display = ") + QString::number(byte(m_f.compassDisplay)) +
               QStringLiteral(" mins");
    m_t += kBreak;
}

void Builder::alarms()
{
    m_t += kBreak + QStringLiteral("Alarm settings:") + kBreak;
    const QString unit = depthUnits() == 0 ? QStringLiteral("m") : QStringLiteral("ft");
    // scaled(0) is empty exactly when the depth unit is unknown, which hides the depth and speed
    // lines.
    if (!scaled(0).isEmpty()) {
        if (m_x1) {
            m_t += QStringLiteral("  Depth 1 = ") + scaled(m_r.u16(m_f.depthAlarm1)) + unit + u',';
            m_t += QStringLiteral("  Depth 2 = ") + scaled(m_r.u16(m_f.depthAlarm2)) + unit + u',';
        } else {
            m_t += QStringLiteral("  Depth = ") + scaled(m_r.u16(m_f.depthAlarm1)) + unit + u',';
        }
    }
    int minutes = 0;
    int seconds = 0;
    // A DR5 record holds the runtime as one 32-bit second count (3725 gives 62m 5s); X1 records
    // hold separate 16-bit minutes and seconds.
    if (m_version == 4) {
        const std::uint32_t total = m_r.u32(376);
        minutes = int(total / 60);
        seconds = int(total % 60);
    } else {
        minutes = m_r.u16(36);
        seconds = m_r.u16(38);
    }
    m_t += QStringLiteral("  Runtime = %1m %2s").arg(minutes).arg(seconds) + kBreak;
    if (!scaled(0).isEmpty()) {
        // A DR5 has no speed-unit byte, so the speed unit follows the depth unit.
        const QString speedUnit = m_x1 ? word(kSpeedUnits, byte(m_f.speedUnits))
                                       : (depthUnits() == 0 ? QStringLiteral("mpm") : QStringLiteral("fpm"));
        m_t += QStringLiteral("  Ascent speed = ") + scaled(m_r.u16(m_f.ascent)) + speedUnit + u',';
        m_t += QStringLiteral("  Decent speed = ") + scaled(m_r.u16(m_f.descent)) + speedUnit + kBreak;
    }
    if (diveType() == kClosedCircuit)
        m_t += QStringLiteral("  CCR SP exceed depth check = ") +
               word(kOffOn, byte(m_f.setPointFlags) & 0x0F) + kBreak;
}

} // namespace

// A DR5 marker overrides any X1 marker, giving version 4. Records shorter than 8 bytes are
// ignored, and 0 means no layout was recognised.
int recordVersion(QByteArrayView x1Record, QByteArrayView dr5Record)
{
    int version = 0;
    if (x1Record.size() >= 8) {
        const std::uint32_t mark = LE::u32(x1Record, 4);
        version = mark == kMarkV1 ? 1 : mark == kMarkV2 ? 2 : mark == kMarkV3 ? 3 : 0;
    }
    if (dr5Record.size() >= 8 && LE::u32(dr5Record, 4) == kMarkDr5)
        version = 4;
    return version;
}

// A 4-character text with a digit in second place is read as hundredths, so "0412" gives 4.12.
// Otherwise the second character becomes the decimal point, so "4x11" gives 4.11.
std::optional<double> firmwareNumber(const QString &firmware)
{
    bool ok = false;
    if (firmware.size() == 4 && firmware.at(1).isDigit()) {
        const int digits = firmware.toInt(&ok);
        if (ok && digits >= 0)
            return digits / 100.0;
        return std::nullopt;
    }
    if (firmware.size() < 2 || !firmware.at(0).isDigit())
        return std::nullopt;
    QString text = firmware;
    text[1] = u'.';
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// With no recognised version, the default Report is returned. The firmware check applies only to
// X1 devices that report a firmware: "4.11" passes, while "4.10" gives OldFirmware.
Report build(Device device, QByteArrayView x1Record, QByteArrayView dr5Record, const QString &firmware,
             const QLocale &locale)
{
    Report report;
    const int version = recordVersion(x1Record, dr5Record);
    if (version == 0)
        return report;
    if (device == Device::X1 && !firmware.isEmpty()) {
        const std::optional<double> number = firmwareNumber(firmware);
        if (!number) {
            report.outcome = Report::BadFirmware;
            report.error = QStringLiteral("'%1' is not a valid floating point value").arg(firmware);
            return report;
        }
        if (*number < 4.109) {
            report.outcome = Report::OldFirmware;
            report.lines = {QString(),
                            QStringLiteral("This feature requires a new version of X1 firmware program to be "
                                           "installed.")};
            return report;
        }
    }
    // Each layout is padded to its own record size before any field is read.
    const Record record = version == 4 ? Record(dr5Record, kDr5RecordSize) : Record(x1Record, kX1RecordSize);
    const QString text = Builder(device, version, record, locale).text();
    report.outcome = Report::Built;
    report.lines = text.split(kBreak);
    if (report.lines.size() > 1 && report.lines.last().isEmpty())
        report.lines.removeLast(); // the closing line break ends the last line
    return report;
}

QStringList placeholder()
{
    return {QString(), QStringLiteral("  Perform a dive log upload to retrieve the config details.")};
}

} // namespace ConfigReport
