#include "UddfDocument.h"

#include "DayNumber.h"
#include "GasMix.h"
#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFeetToMetres = 0.304794416;
constexpr double kSameGas = 0.009;

// Fixed decimals with "." whatever the locale: QString::number never consults it.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString kelvin(float tenthsCelsius)
{
    return fixed(tenthsCelsius * 0.1 + 273.15, 2);
}

QString pascal(float bar)
{
    return QString::number(roundHalfEven(std::max(double(bar), 0.0) * 101325.0));
}

QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
}

class Lines
{
public:
    explicit Lines(QString &text) : m_text(text) {}
    void operator()(int indent, const QString &line)
    {
        m_text += QString(indent, u'\t') + line + QStringLiteral("\r\n");
    }

private:
    QString &m_text;
};

QString element(const char *name, const QString &value)
{
    const QString tag = QString::fromLatin1(name);
    return u'<' + tag + u'>' + value + QStringLiteral("</") + tag + u'>';
}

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
    for (const QChar c : text) {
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
    Lines line(m_head);
    line(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    line(0, QStringLiteral("<uddf version=\"3.0.0\">"));
    line(1, QStringLiteral("<generator>"));
    line(2, element("name", uddfEscaped(generator.name)));
    line(2, QStringLiteral("<type>divecomputer</type>"));
    line(2, QStringLiteral("<manufacturer>"));
    line(3, QStringLiteral("<name>Tidewell Software Corp.</name>"));
    line(2, QStringLiteral("</manufacturer>"));
    line(2, element("version", uddfEscaped(generator.version)));
    line(2, element("datetime", stamp(generator.now)));
    line(1, QStringLiteral("</generator>"));
    line(1, QStringLiteral("<diver>"));
    line(2, QStringLiteral("<owner id=\"") + uddfEscaped(generator.ownerId) + QStringLiteral("\"/>"));
    line(1, QStringLiteral("</diver>"));
}

void UddfDocument::addGases(const TSWDive &dive)
{
    Lines line(m_gases);
    for (const UddfMix &mix : diveMixes(dive)) {
        // A plain search of what is written so far: a mix two dives share is defined once.
        const QString id = mix.id();
        if (m_head.contains(id) || m_gases.contains(id))
            continue;
        line(2, QStringLiteral("<mix id=\"") + id + QStringLiteral("\">"));
        line(3, element("name", mix.name()));
        line(3, element("o2", fixed(mix.FO2, 3)));
        line(3, element("n2", fixed(mix.FN2, 3)));
        line(3, element("he", fixed(mix.FHe, 3)));
        line(3, QStringLiteral("<ar>0.000</ar>"));
        line(3, QStringLiteral("<h2>0.000</h2>"));
        line(2, QStringLiteral("</mix>"));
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
    Lines line(m_dives);

    line(3, QStringLiteral("<dive id=\"") + uddfEscaped(export_.name) + QStringLiteral("\">"));
    line(4, QStringLiteral("<informationbeforedive>"));
    line(5, element("divenumber", QString::number(info.DiveNumber)));
    line(5, element("datetime", stamp(DayNumber::toDateTime(info.DiveStartTime))));
    line(5, QStringLiteral("<surfaceintervalbeforedive>"));
    line(6, element("passedtime", fixed(info.SurfInt * 60.0, 1)));
    line(5, QStringLiteral("</surfaceintervalbeforedive>"));
    line(5,
         element("altitude", fixed(double(roundHalfEven(std::max(0.0, 1013.0 - info.Elevation) * 9.5)), 1)));
    line(4, QStringLiteral("</informationbeforedive>"));

    const auto battery = [&](std::int32_t volts) {
        line(6, QStringLiteral("<batterychargecondition deviceref=\"my_divecomputer\">") +
                    fixed(volts * 0.01, 2) + QStringLiteral("</batterychargecondition>"));
    };
    const TDiveSeg &first = segmentAt(dive, 1);
    const bool closed = first.CircuitType == ctClosed;
    line(4, QStringLiteral("<samples>"));
    line(5, QStringLiteral("<waypoint>"));
    line(6, QStringLiteral("<depth>0.0</depth>"));
    line(6, QStringLiteral("<divetime>0.0</divetime>"));
    line(6, QStringLiteral("<switchmix ref=\"") + UddfMix::of(first).id() + QStringLiteral("\"/>"));
    line(6, element("temperature", kelvin(first.WaterTemp)));
    if (closed)
        line(6, element("setpo2", pascal(first.ppO2)));
    if (info.DecoModel > 0)
        battery(info.BatteryVoltStart);
    line(5, QStringLiteral("</waypoint>"));

    for (int i = 1; i <= count - 2; ++i) {
        const TDiveSeg &s = segmentAt(dive, i);
        const UddfWaypointEvents events = waypointEvents(dive, i, closed);
        line(5, QStringLiteral("<waypoint>"));
        line(6, element("depth", fixed(s.Depth * depthFactor, 2)));
        line(6, element("divetime", fixed(i * period, 1)));
        if (events.switchTo)
            line(6, QStringLiteral("<switchmix ref=\"") + events.switchTo->id() + QStringLiteral("\"/>"));
        if (events.temperature)
            line(6, element("temperature", kelvin(*events.temperature)));
        if (events.setpo2)
            line(6, element("setpo2", pascal(*events.setpo2)));
        if (events.decostop)
            line(6, QStringLiteral("<decostop kind=\"mandatory\" decodepth=\"") +
                        fixed(s.FirstStopDepth * depthFactor, 1) + QStringLiteral("\" duration=\"") +
                        fixed(s.FirstStopTime * 60.0, 1) + QStringLiteral("\"/>"));
        line(5, QStringLiteral("</waypoint>"));
    }

    line(5, QStringLiteral("<waypoint>"));
    line(6, QStringLiteral("<depth>0.0</depth>"));
    line(6, element("divetime", fixed(std::max(count - 1, 0) * period, 1)));
    if (info.DecoModel > 0)
        battery(info.BatteryVoltEnd);
    line(5, QStringLiteral("</waypoint>"));
    line(4, QStringLiteral("</samples>"));

    float lowest = 99999;
    for (int i = 1; i <= count - 2; ++i)
        lowest = std::min(lowest, segmentAt(dive, i).WaterTemp);
    line(4, QStringLiteral("<informationafterdive>"));
    line(5, element("lowesttemperature", kelvin(lowest)));
    line(5, element("greatestdepth", fixed(info.MaxDepth * depthFactor, 2)));
    line(5, element("diveduration", fixed((info.DiveEndTime - info.DiveStartTime) * 86400.0, 1)));
    line(5, QStringLiteral("<diveplan>dive-computer</diveplan>"));
    if (export_.notes) {
        line(5, QStringLiteral("<notes>"));
        for (const QString &text : *export_.notes) {
            if (!text.isEmpty())
                line(6, element("para", uddfEscaped(text)));
        }
        line(5, QStringLiteral("</notes>"));
    }
    line(4, QStringLiteral("</informationafterdive>"));
    line(3, QStringLiteral("</dive>"));
}

QByteArray UddfDocument::finish() const
{
    QString text = m_head;
    Lines line(text);
    if (m_fileCount > 0) {
        line(1, QStringLiteral("<gasdefinitions>"));
        text += m_gases;
        line(1, QStringLiteral("</gasdefinitions>"));
    }
    if (!m_dives.isEmpty()) {
        line(1, QStringLiteral("<profiledata>"));
        line(2, QStringLiteral("<repetitiongroup id=\"id_repgrp_1\">"));
        text += m_dives;
        line(2, QStringLiteral("</repetitiongroup>"));
        line(1, QStringLiteral("</profiledata>"));
    }
    line(0, QStringLiteral("</uddf>"));
    return text.toLatin1();
}
