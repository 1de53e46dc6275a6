/*
 * Builds one dive's upload record. Lines turns each value into Latin-1 text ended by a line feed.
 * A header follows from the dive's info and from a scan of the inner segments, then one group of
 * lines per segment. Depths go through Centimetres and half-even rounding, and real numbers get
 * the caller's decimal separator.
 */
#include "VDBRecord.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace VDBRecord {
namespace {

constexpr double kCentimetresPerFoot = 30.4794416;
constexpr double kUnixEpochDay = 25569.0; // 1970-01-01 as a day number

class Lines
{
public:
    explicit Lines(QChar separator) : m_separator(separator) {}

    void add(qint64 value) { add(QString::number(value)); }
    void add(const QString &text)
    {
        // toLatin1 turns any character outside Latin-1 into '?'.
        m_bytes += text.toLatin1();
        m_bytes += '\n';
    }
    // A number-format pattern "0.0" / "0.00".
    void fixed(double value, int decimals)
    {
        QString text = QString::number(value, 'f', decimals);
        // The sign is dropped when every character except the sign and the point is '0': "-0.004"
        // with two decimals gives "-0.00", where "0.00" holds three zeros, size 5 minus 2, so it
        // is written as "0.00". The check runs before the point is replaced.
        if (text.startsWith(u'-') && text.mid(1).count(u'0') == text.size() - 2)
            text.remove(0, 1); // no "-0.00"
        text.replace(u'.', m_separator);
        add(text);
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    QChar m_separator;
    QByteArray m_bytes;
};

qint64 unixSeconds(double dayNumber)
{
    // Day 25570.5 is 1.5 days after the epoch, which is 129600 seconds.
    return roundHalfEven((dayNumber - kUnixEpochDay) * 86400.0);
}

QString twoDigits(qint64 value)
{
    // 5 becomes "05"; values of 100 or more keep all their digits.
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

double Centimetres(double depth, bool imperial)
{
    return imperial ? depth * kCentimetresPerFoot : depth * 100.0;
}

QByteArray Build(const QString &fileName, const DiveLoadResult &loaded, QChar decimalSeparator)
{
    const TSWDive &dive = loaded.dive;
    const TDiveData &info = dive.Info;
    const bool imperial = info.Units_Imperial == 1;
    const auto cm = [imperial](double depth) {
        return roundHalfEven(Centimetres(depth, imperial));
    };
    const std::vector<TDiveSeg> &segs = dive.Segment;
    const int count = int(segs.size());
    const bool hasSensors = !dive.PO2Array.empty();

    // The samples between the surface brackets that carry the dive's own figures.
    bool closed = false;
    qint64 deepestStop = 0;
    qint64 maxTts = 0;
    // With 10 segments, closed circuit, stops and TTS come from segments 1..7, and the deepest
    // sample from segments 1..8.
    for (int i = 1; i <= count - 3; ++i) {
        closed = closed || segs[size_t(i)].CircuitType == ctClosed;
        deepestStop = std::max<qint64>(deepestStop, roundHalfEven(segs[size_t(i)].FirstStopDepth));
        maxTts = std::max<qint64>(maxTts, segs[size_t(i)].TTS);
    }
    // With fewer than three segments the loop does not run and deepest stays 1, which the gas line
    // below guards against.
    int deepest = 1;
    for (int i = 1; i <= count - 2; ++i) {
        if (segs[size_t(i)].Depth > segs[size_t(deepest)].Depth)
            deepest = i;
    }

    Lines out(decimalSeparator);
    out.add(1);
    out.add(info.dcSerialText());
    // The dive number is the text from index 9 up to the next underscore, or to the end when there
    // is none.
    const qsizetype numberEnd = fileName.indexOf(u'_', 9);
    out.add(fileName.mid(9, numberEnd < 0 ? -1 : numberEnd - 9));
    out.add(info.DecoModel);
    // Two values share one number: GFHi 85 with conservatism 2 gives 85*256+2 = 21762, and GFHi 85
    // with GFLo 30 gives 21790.
    if (info.DecoModel == 5)
        out.add(qint64(info.GFHi) * 256 + info.VPMConserve);
    else if (info.DecoModel == 4)
        out.add(qint64(info.GFHi) * 256 + info.GFLo);
    else
        out.add(info.VPMConserve);
    // 3 when PO2 sensor data is present, else 1 when any inner segment was closed circuit, else 0.
    out.add(hasSensors ? 3 : closed ? 1 : 0);
    out.add(cm(info.MaxDepth));
    // The earlier of the two times is written as the start, and the duration uses the absolute
    // difference, so swapped times still give a positive length.
    out.add(unixSeconds(std::min(info.DiveStartTime, info.DiveEndTime)));
    out.add(roundHalfEven(std::fabs(info.DiveEndTime - info.DiveStartTime) * 86400.0));
    out.add(info.SurfInt);
    out.add(roundHalfEven(info.Elevation));
    out.add(info.CNSStart);
    out.add(info.CNSEnd);
    // 0 means no stop; otherwise the stop is rounded in log units, converted and raised by one, so
    // a metric 6 becomes 601.
    out.add(deepestStop == 0 ? 0 : cm(double(deepestStop)) + 1);
    out.add(maxTts);
    out.fixed(Centimetres(loaded.Base_Units, imperial), 1);
    out.add(info.SegCount);
    out.add(loaded.X1SamplePeriodx4);
    if (deepest < count)
        out.add(twoDigits(roundHalfEven(segs[size_t(deepest)].FO2 * 100.0)) +
                twoDigits(roundHalfEven(segs[size_t(deepest)].FHe * 100.0)));
    else
        out.add(QStringLiteral("0000"));

    for (int i = 0; i < count; ++i) {
        const TDiveSeg &s = segs[size_t(i)];
        out.add(cm(s.Depth));
        out.fixed(s.FO2, 2);
        out.fixed(s.FN2, 2);
        out.fixed(s.FHe, 2);
        // The value -1 is written as the integer -1, not as "-1.00".
        if (s.SP == -1.0f)
            out.add(-1);
        else
            out.fixed(s.SP, 2);
        for (const float value : {s.InfO2, s.InfN2, s.InfHe, s.ppO2, s.ppN2, s.ppHe})
            out.fixed(value, 2);
        out.add(s.FirstStopDepth == 0 ? 0 : cm(s.FirstStopDepth) + 1);
        out.fixed(s.WaterTemp, 1);
        out.add(s.TTS);
        out.add(s.NDL);
        out.add(s.FirstStopTime);
        out.add(int(s.CircuitType));
        if (hasSensors && size_t(i) < dive.PO2Array.size()) {
            const TPO2Array &cell = dive.PO2Array[size_t(i)];
            // Four cell bytes 1, 2, 3, 4 pack big-endian into 16909060; the unsigned cast keeps
            // the value non-negative.
            out.add(
                qint64(quint32(cell[0]) << 24 | quint32(cell[1]) << 16 | quint32(cell[2]) << 8 | cell[3]));
        } else {
            out.add(0);
        }
    }
    return out.take();
}

} // namespace VDBRecord
