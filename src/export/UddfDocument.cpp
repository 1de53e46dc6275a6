#include "UddfDocument.h"

#include "ByteWriter.h"
#include "DayNumber.h"
#include "GasMix.h"
#include "Rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kFeetToMetres = 0.304794416;
constexpr double kSameGas = 0.009;

// Fixed decimals with "." whatever the locale, without allocating: a profile has thousands of them.
class Fixed
{
public:
    Fixed(double value, int decimals) : m_size(FixedDecimal::write(m_text, value, decimals) - m_text) {}
    explicit Fixed(qint64 value) : m_size(std::to_chars(m_text, m_text + sizeof m_text, value).ptr - m_text)
    {}
    operator QByteArrayView() const { return QByteArrayView(m_text, m_size); }

private:
    char m_text[FixedDecimal::kMaxChars];
    qsizetype m_size;
};

Fixed kelvin(float tenthsCelsius)
{
    return Fixed(tenthsCelsius * 0.1 + 273.15, 2);
}

Fixed pascal(float bar)
{
    return Fixed(roundHalfEven(std::max(double(bar), 0.0) * 101325.0));
}

QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
}

// Appends indented lines of ISO-8859-1 piece by piece, so that no line is built as a string of its own.
class Lines
{
public:
    explicit Lines(ByteWriter &text) : m_text(text) {}
    template<typename... Pieces> void operator()(int indent, const Pieces &...pieces)
    {
        m_text.append(indent, '\t');
        (append(pieces), ...);
        m_text.append("\r\n");
    }
    template<typename Value> void element(int indent, QByteArrayView name, const Value &value)
    {
        (*this)(indent, '<', name, '>', value, "</", name, '>');
    }

private:
    void append(char c) { m_text.append(c); }
    void append(QByteArrayView bytes) { m_text.append(bytes); }
    void append(const QByteArray &bytes) { m_text.append(bytes); }
    template<std::size_t N> void append(const char (&literal)[N])
    {
        m_text.append(QByteArrayView(literal, N - 1));
    }
    void append(const QString &text) { m_text.append(text.toLatin1()); }
    void append(const Fixed &number) { m_text.append(QByteArrayView(number)); }

    ByteWriter &m_text;
};

QString twoDigitPercent(double fraction)
{
    return QStringLiteral("%1").arg(roundHalfEven(fraction * 100.0), 2, 10, QLatin1Char('0'));
}

} // namespace

double metresPerDepthUnit(const TDiveData &info)
{
    return info.Units_Imperial >= 1 ? kFeetToMetres : 1.0;
}

const TDiveSeg &segmentAt(const TSWDive &dive, int i)
{
    static const TDiveSeg bracket = surfaceBracket();
    return i >= 0 && std::size_t(i) < dive.Segment.size() ? dive.Segment[std::size_t(i)] : bracket;
}

UddfMix UddfMix::of(const TDiveSeg &seg)
{
    const SegmentGas gas = SegmentMix(seg);
    return {gas.FO2, gas.FHe, gas.FN2};
}

UddfWaypointEvents waypointEvents(const TSWDive &dive, int i, bool closed)
{
    const TDiveSeg &s = segmentAt(dive, i);
    const TDiveSeg &p = segmentAt(dive, i - 1);
    UddfWaypointEvents events;
    if (i > 1 && s.FO2 != p.FO2)
        events.switchTo = UddfMix::of(s);
    if (i > 1 && s.WaterTemp != p.WaterTemp)
        events.temperature = s.WaterTemp;
    if (closed) {
        // Readings drive the loop while a sensor bit is set and the fixed setpoint bit is not.
        const bool sensorDriven = (s.PO2_State & 0xF0) && !(s.PO2_State & 0x08);
        if (sensorDriven && s.ppO2 != p.ppO2)
            events.setpo2 = s.ppO2;
        else if ((s.PO2_State & 0x08) && !(p.PO2_State & 0x08))
            events.setpo2 = s.SP;
        else if (s.SP != p.SP)
            events.setpo2 = s.SP;
    }
    events.decostop =
        s.FirstStopDepth != p.FirstStopDepth || (s.FirstStopDepth > 0 && s.FirstStopTime != p.FirstStopTime);
    return events;
}

QString UddfMix::id() const
{
    if (FO2 == 1.0)
        return QStringLiteral("id_oxy");
    if (FHe == 0 && FO2 > 0.205 && FO2 < 0.215)
        return QStringLiteral("id_air");
    if (FHe != 0)
        return QStringLiteral("id_tmix") + twoDigitPercent(FO2) + u'/' + twoDigitPercent(FHe);
    return QStringLiteral("id_ntrx") + twoDigitPercent(FO2);
}

QString UddfMix::name() const
{
    if (FO2 == 1.0)
        return QStringLiteral("Oxygen");
    if (FHe == 0 && FO2 > 0.205 && FO2 < 0.215)
        return QStringLiteral("Air");
    if (FHe != 0)
        return QStringLiteral("Trimix ") + twoDigitPercent(FO2) + u'/' + twoDigitPercent(FHe);
    return QStringLiteral("Nitrox ") + twoDigitPercent(FO2);
}

std::vector<UddfMix> diveMixes(const TSWDive &dive)
{
    std::vector<UddfMix> mixes{UddfMix::of(segmentAt(dive, 1))};
    for (int k = 2; k <= dive.Info.SegCount - 2; ++k) {
        const UddfMix now = UddfMix::of(segmentAt(dive, k));
        const UddfMix before = UddfMix::of(segmentAt(dive, k - 1));
        if (std::abs(now.FO2 - before.FO2) <= kSameGas && std::abs(now.FN2 - before.FN2) <= kSameGas)
            continue;
        const bool known = std::any_of(mixes.begin(), mixes.end(), [&](const UddfMix &m) {
            return std::abs(m.FO2 - now.FO2) < kSameGas && std::abs(m.FN2 - now.FN2) < kSameGas;
        });
        if (!known)
            mixes.push_back(now);
    }
    return mixes;
}

QString uddfEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The document is ISO-8859-1: what lies beyond goes as a character reference ("&#8364;").
        if (c.unicode() > 0xFF) {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            out += QStringLiteral("&#%1;").arg(quint32(code));
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

UddfDocument::UddfDocument(const UddfGenerator &generator, int fileCount) : m_fileCount(fileCount)
{
    Lines line(m_document);
    line(0, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    line(0, "<uddf version=\"3.0.0\">");
    line(1, "<generator>");
    line.element(2, "name", uddfEscaped(generator.name));
    line(2, "<type>divecomputer</type>");
    line(2, "<manufacturer>");
    line(3, "<name>Tidewell Software Corp.</name>");
    line(2, "</manufacturer>");
    line.element(2, "version", uddfEscaped(generator.version));
    line.element(2, "datetime", stamp(generator.now));
    line(1, "</generator>");
    line(1, "<diver>");
    line(2, "<owner id=\"", uddfEscaped(generator.ownerId), "\"/>");
    line(1, "</diver>");
}

void UddfDocument::addGases(const TSWDive &dive)
{
    Lines line(m_gases);
    for (const UddfMix &mix : diveMixes(dive)) {
        // A plain search of what is written so far: a mix two dives share is defined once.
        const QByteArray id = mix.id().toLatin1();
        if (m_document.view().contains(id) || m_gases.view().contains(id))
            continue;
        line(2, "<mix id=\"", id, "\">");
        line.element(3, "name", mix.name());
        line.element(3, "o2", Fixed(mix.FO2, 3));
        line.element(3, "n2", Fixed(mix.FN2, 3));
        line.element(3, "he", Fixed(mix.FHe, 3));
        line(3, "<ar>0.000</ar>");
        line(3, "<h2>0.000</h2>");
        line(2, "</mix>");
    }
}

void UddfDocument::addDive(const ExportDive &export_)
{
    const TSWDive &dive = export_.dive;
    const TDiveData &info = dive.Info;
    const int count = info.SegCount;
    const double depthFactor = metresPerDepthUnit(info);
    // Sub-second periods keep their fraction rather than collapsing every time to zero.
    const double period = export_.X1SamplePeriodx4 / 4.0;
    Lines line(m_document);
    if (!m_profiles) {
        // Every gas is known by now: the profiles follow their definitions.
        appendGasDefinitions();
        line(1, "<profiledata>");
        line(2, "<repetitiongroup id=\"id_repgrp_1\">");
        m_profiles = true;
    }

    line(3, "<dive id=\"", uddfEscaped(export_.name), "\">");
    line(4, "<informationbeforedive>");
    line.element(5, "divenumber", Fixed(qint64(info.DiveNumber)));
    line.element(5, "datetime", stamp(DayNumber::toDateTime(info.DiveStartTime)));
    line(5, "<surfaceintervalbeforedive>");
    line.element(6, "passedtime", Fixed(info.SurfInt * 60.0, 1));
    line(5, "</surfaceintervalbeforedive>");
    line.element(5, "altitude",
                 Fixed(double(roundHalfEven(std::max(0.0, 1013.0 - info.Elevation) * 9.5)), 1));
    line(4, "</informationbeforedive>");

    const auto battery = [&](std::int32_t volts) {
        line(6, "<batterychargecondition deviceref=\"my_divecomputer\">", Fixed(volts * 0.01, 2),
             "</batterychargecondition>");
    };
    const TDiveSeg &first = segmentAt(dive, 1);
    const bool closed = first.CircuitType == ctClosed;
    line(4, "<samples>");
    line(5, "<waypoint>");
    line(6, "<depth>0.0</depth>");
    line(6, "<divetime>0.0</divetime>");
    line(6, "<switchmix ref=\"", UddfMix::of(first).id(), "\"/>");
    line.element(6, "temperature", kelvin(first.WaterTemp));
    if (closed)
        line.element(6, "setpo2", pascal(first.ppO2));
    if (info.DecoModel > 0)
        battery(info.BatteryVoltStart);
    line(5, "</waypoint>");

    for (int i = 1; i <= count - 2; ++i) {
        const TDiveSeg &s = segmentAt(dive, i);
        const UddfWaypointEvents events = waypointEvents(dive, i, closed);
        line(5, "<waypoint>");
        line.element(6, "depth", Fixed(s.Depth * depthFactor, 2));
        line.element(6, "divetime", Fixed(i * period, 1));
        if (events.switchTo)
            line(6, "<switchmix ref=\"", events.switchTo->id(), "\"/>");
        if (events.temperature)
            line.element(6, "temperature", kelvin(*events.temperature));
        if (events.setpo2)
            line.element(6, "setpo2", pascal(*events.setpo2));
        if (events.decostop)
            line(6, "<decostop kind=\"mandatory\" decodepth=\"", Fixed(s.FirstStopDepth * depthFactor, 1),
                 "\" duration=\"", Fixed(s.FirstStopTime * 60.0, 1), "\"/>");
        line(5, "</waypoint>");
    }

    line(5, "<waypoint>");
    line(6, "<depth>0.0</depth>");
    line.element(6, "divetime", Fixed(std::max(count - 1, 0) * period, 1));
    if (info.DecoModel > 0)
        battery(info.BatteryVoltEnd);
    line(5, "</waypoint>");
    line(4, "</samples>");

    float lowest = 99999;
    for (int i = 1; i <= count - 2; ++i)
        lowest = std::min(lowest, segmentAt(dive, i).WaterTemp);
    line(4, "<informationafterdive>");
    line.element(5, "lowesttemperature", kelvin(lowest));
    line.element(5, "greatestdepth", Fixed(info.MaxDepth * depthFactor, 2));
    line.element(5, "diveduration", Fixed((info.DiveEndTime - info.DiveStartTime) * 86400.0, 1));
    line(5, "<diveplan>dive-computer</diveplan>");
    if (export_.notes) {
        line(5, "<notes>");
        for (const QString &text : *export_.notes) {
            if (!text.isEmpty())
                line.element(6, "para", uddfEscaped(text));
        }
        line(5, "</notes>");
    }
    line(4, "</informationafterdive>");
    line(3, "</dive>");
}

void UddfDocument::appendGasDefinitions()
{
    if (m_fileCount == 0)
        return;
    Lines line(m_document);
    line(1, "<gasdefinitions>");
    m_document.append(m_gases.view());
    line(1, "</gasdefinitions>");
}

QByteArray UddfDocument::take()
{
    // The head waits for the gas definitions, which are complete at the first dive.
    return m_profiles ? m_document.take() : QByteArray();
}

QByteArray UddfDocument::finish()
{
    Lines line(m_document);
    if (m_profiles) {
        line(2, "</repetitiongroup>");
        line(1, "</profiledata>");
    } else {
        appendGasDefinitions();
    }
    line(0, "</uddf>");
    return m_document.take();
}
