/*
 * Builds the two exports of one loaded dive: a table of samples, with the column names first and
 * one line per segment, and a list of summary lines. SampleBytes collects the table as code-page
 * bytes, putting the locale's decimal point, time separator and field separator into number text
 * that ByteWriter or FixedDecimal produces. BuildDiveExportText feeds it field by field in the
 * header's column order and then formats the summary through QLocale, exportDiveName and
 * modelLine. exportFileBytes turns any list of lines into bytes through CommaText and Ansi.
 */
#include "DiveExportText.h"

#include "Ansi.h"
#include "ByteWriter.h"
#include "CommaText.h"
#include "DayNumber.h"
#include "LocaleFormats.h"
#include "Rounding.h"
#include "SummaryGrid.h"

#include <QFileInfo>

namespace {

// The sample lines written straight as the file's 8-bit bytes, with the locale's decimal point and
// separators, at a fraction of QLocale's cost: a long dive has tens of thousands of numbers. Negative
// numbers keep the ASCII minus: the sign of many locales (U+2212) is no character of the code page,
// and a spreadsheet reads only "-" as one.
class SampleBytes
{
public:
    // Each separator is converted to code-page bytes once, so every later append only copies
    // bytes. m_plain records whether the locale's point is ".", in which case number can skip its
    // character scan.
    SampleBytes(const QLocale &locale, QChar fieldSeparator, qsizetype lines)
        : m_point(Ansi::toAnsi(QString(LocaleFormats::decimalSeparator(locale)))),
          m_field(Ansi::toAnsi(QString(fieldSeparator))),
          m_time(Ansi::toAnsi(LocaleFormats::timeSeparator(locale))), m_plain(m_point == "."),
          m_out(lines * 160)
    {}
    void number(double value, int decimals)
    {
        // For a "." locale, ByteWriter's own fixed output goes in as it is. Otherwise FixedDecimal
        // writes into a stack buffer and each '.' becomes the locale's point: 23.25 with one
        // decimal under a comma locale gives "23,3".
        if (m_plain) {
            m_out.fixed(value, decimals);
            return;
        }
        char text[FixedDecimal::kMaxChars];
        const char *const end = FixedDecimal::write(text, value, decimals);
        for (const char *c = text; c < end; ++c) {
            if (*c == '.')
                m_out.append(m_point);
            else
                m_out.append(*c);
        }
    }
    void integer(qint64 value) { m_out.integer(value); }
    // Only 0 to 9 get a leading zero: 7 becomes "07", while 42 and negative values are written
    // unchanged.
    void twoDigits(qint64 value)
    {
        if (value >= 0 && value < 10)
            m_out.append('0');
        integer(value);
    }
    // h:mm:ss with the locale's time separator.
    void time(qint64 h, qint64 mm, qint64 ss)
    {
        // Hours have no padding: (1, 5, 30) with ":" gives "1:05:30".
        integer(h);
        m_out.append(m_time);
        twoDigits(mm);
        m_out.append(m_time);
        twoDigits(ss);
    }
    void field() { m_out.append(m_field); }
    void text(const QString &text) { m_out.append(Ansi::toAnsi(text)); }
    void endLine() { m_out.append("\r\n"); }
    QByteArray take() { return m_out.take(); }

private:
    QByteArray m_point;
    QByteArray m_field;
    QByteArray m_time;
    bool m_plain; // the locale writes numbers as to_chars does
    ByteWriter m_out;
};

// DecoModel 0 to 5 picks a name; any other value is printed as its number. Model 5 appends
// VPMConserve " / " GFHi, model 4 appends GFLo/GFHi, and models 1 to 3 append " +" and the
// conservatism. For example, model 4 with 30 and 70 gives "Model: ZHL-GF 30/70".
QString modelLine(const TDiveData &info)
{
    static const char *const models[] = {"Gauge mode", "VPM-B",  "VPM-B/E",
                                         "VPM-B/FBO",  "ZHL-GF", "VPM-B + GFS"};
    const int model = info.DecoModel;
    QString text = QStringLiteral("Model: ") +
                   (model >= 0 && model <= 5 ? QString::fromLatin1(models[model]) : QString::number(model));
    if (model == 5)
        text += u' ' + QString::number(info.VPMConserve) + QStringLiteral(" / ") + QString::number(info.GFHi);
    else if (model == 4)
        text += u' ' + QString::number(info.GFLo) + u'/' + QString::number(info.GFHi);
    else if (model >= 1 && model <= 3)
        text += QStringLiteral(" +") + QString::number(info.VPMConserve);
    return text;
}

} // namespace

// Drops the folder and everything from the first '.'. It then removes a two-character prefix when
// the second character is a space, or else nine characters when the first '_' sits at index 8.
// What stays before the next '_' is returned, or an empty string if there is none:
// "12345678_0042_x.nrdive" gives "0042".
QString exportDiveName(const QString &fileName)
{
    QString name = QFileInfo(fileName).fileName();
    name = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.size() > 1 && name.at(1) == u' ')
        name = name.mid(2);
    else if (name.indexOf(u'_') == 8)
        name = name.mid(9);
    const qsizetype underscore = name.indexOf(u'_');
    return underscore < 0 ? QString() : name.left(underscore);
}

DiveExportText BuildDiveExportText(const QString &fileName, const QString &extension, const TSWDive &dive,
                                   int X1SamplePeriodx4, const QLocale &systemLocale)
{
    QLocale locale = systemLocale;
    // Without group separators a depth such as 1234.5 reads "1234.5". This copy of the locale also
    // supplies the separators used in the table.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&](double value, int decimals) {
        return locale.toString(value, 'f', decimals);
    };
    const TDiveData &info = dive.Info;
    // The sensor columns appear only when the dive has PO2 entries.
    const bool sensors = !dive.PO2Array.empty();
    // Capping at the vector's size keeps a larger SegCount from indexing past the stored segments.
    const int count = std::min<int>(info.SegCount, int(dive.Segment.size()));
    // Samples per minute; a period beyond two minutes still counts one.
    const qint64 perMinute = std::max<qint64>(1, roundHalfEven(240.0 / std::max(1, X1SamplePeriodx4)));

    DiveExportText text;
    QString header =
        QStringLiteral("Depth\tRunTime\tNDLTime\tStopD\tStopT\tEndDeco\tCC\tMix_O2\tMix_He\tMix_N2\t"
                       "SetPt\tpp_O2\tpp_He\tpp_N2\tIn_fO2\tIn_fHe\tIn_fN2\tWtrT");
    if (sensors)
        header += QStringLiteral("\tPO2_C1\tPO2_C2\tPO2_C3");
    const bool csv = extension.compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
    // The fields go straight in with the separator a tab would become.
    const QChar fieldSeparator = csv ? LocaleFormats::listSeparator(locale) : QChar(u'\t');
    // The header gets the same separator as the data fields, so the columns line up in a
    // spreadsheet.
    if (csv)
        header.replace(u'\t', fieldSeparator);
    // The line count is the header plus one line per sample.
    SampleBytes out(locale, fieldSeparator, count + 1);
    out.text(header);
    out.endLine();
    // Minutes as h:mm:00.
    const auto minutes = [&](qint64 value) {
        // Whole minutes become h:mm:00, so 125 gives "2:05:00".
        out.time(value / 60, value % 60, 0);
    };
    for (int i = 0; i < count; ++i) {
        const TDiveSeg &s = dive.Segment[std::size_t(i)];
        // WaterTemp is in tenths of a degree: 215 gives 21.5, or 70.7 when Temp_Imperial is
        // positive.
        const double temp =
            info.Temp_Imperial > 0 ? s.WaterTemp / 10.0 * 9.0 / 5.0 + 32.0 : s.WaterTemp / 10.0;
        out.number(s.Depth, 1);
        out.field();
        // The run time comes from the index alone. With 6 samples a minute and a 40 period, i = 75
        // gives hour 0, minute 12 and second 3 × 10, so "0:12:30".
        out.time(i / (perMinute * 60), (i % (perMinute * 60)) / perMinute,
                 roundHalfEven(double(i % perMinute) * X1SamplePeriodx4 / 4.0));
        out.field();
        out.integer(s.NDL);
        out.field();
        out.number(s.FirstStopDepth, 1);
        out.field();
        minutes(s.FirstStopTime);
        out.field();
        minutes(s.TTS);
        out.field();
        out.integer(int(s.CircuitType));
        // These ten values fill Mix_O2 through In_fN2 in header order, each with two decimals.
        for (const float value :
             {s.FO2, s.FHe, s.FN2, s.SP, s.ppO2, s.ppHe, s.ppN2, s.InfO2, s.InfHe, s.InfN2}) {
            out.field();
            out.number(value, 2);
        }
        out.field();
        out.number(temp, 1);
        if (sensors) {
            // Rows beyond PO2Array's size take a default TPO2Array. Cells 1 to 3 fill PO2_C1 to
            // PO2_C3 after scaling by 0.01, so 121 becomes 1.21; cell 0 is not written.
            const TPO2Array cells =
                std::size_t(i) < dive.PO2Array.size() ? dive.PO2Array[std::size_t(i)] : TPO2Array{};
            for (int c = 1; c <= 3; ++c) {
                out.field();
                out.number(cells[std::size_t(c)] * 0.01, 2);
            }
        }
        out.endLine();
    }
    text.samplesFile = out.take();

    const QDateTime start = DayNumber::toDateTime(info.DiveStartTime);
    const QDateTime end = DayNumber::toDateTime(info.DiveEndTime);
    QStringList &summary = text.summary;
    summary << QStringLiteral("s/n: ") + info.dcSerialText();
    summary << QStringLiteral("Dive: ") + exportDiveName(fileName);
    summary << QStringLiteral("Date: ") +
                   locale.toString(start.date(), LocaleFormats::shortDateFormat(locale));
    summary << QStringLiteral("Start: ") +
                   locale.toString(start.time(), LocaleFormats::shortTimeFormat(locale));
    // The start and end are day numbers, so their difference times 1440 gives minutes: 0.03125
    // days gives 45 min.
    summary << QStringLiteral("Runtime: ") +
                   QString::number(roundHalfEven((info.DiveEndTime - info.DiveStartTime) * 1440.0)) +
                   QStringLiteral(" min");
    summary << QStringLiteral("End: ") + locale.toString(end.time(), LocaleFormats::shortTimeFormat(locale));
    summary << QStringLiteral("Surf int: ") + surfaceIntervalText(info.SurfInt);
    summary << QStringLiteral("Surf Press: ") + QString::number(roundHalfEven(info.Elevation)) +
                   QStringLiteral(" mb");
    summary << modelLine(info);
    // The CNS and battery lines are written only for a model above 0, since model 0 is the gauge
    // mode.
    if (info.DecoModel > 0)
        summary << QStringLiteral("CNS: ") + QString::number(info.CNSStart) + QStringLiteral(" to ") +
                       QString::number(info.CNSEnd) + QStringLiteral(" %");
    summary << QStringLiteral("Max: ") + number(info.MaxDepth, 1) +
                   (info.Units_Imperial == 1 ? QStringLiteral(" ft") : QStringLiteral(" m"));
    if (info.DecoModel > 0)
        summary << QStringLiteral("Battery: %1 to %2%").arg(info.BatteryVoltStart).arg(info.BatteryVoltEnd);
    return text;
}

// The summary lines go to bytes through CommaText's line joining and then the Ansi code page.
QByteArray exportFileBytes(const QStringList &lines)
{
    return Ansi::toAnsi(CommaText::linesText(lines));
}
