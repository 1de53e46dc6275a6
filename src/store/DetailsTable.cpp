/*
 * Turns dive summary records into the texts, order, totals and saved text of the details table.
 * rowTexts formats each field once with a locale that has no group separators, and Row keeps those
 * texts beside the record. compare works on the record, not on the texts, mostly at the precision
 * the texts show. sortRows sorts stably with compare. exportText writes captions and rows, passes
 * each field through exportField, and converts the result with Ansi::toAnsi.
 */
#include "DetailsTable.h"

#include "Ansi.h"
#include "DayNumber.h"
#include "LocaleFormats.h"
#include "Rounding.h"
#include "SummaryRecords.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Shown where a value is absent or has no meaning for the dive, such as fO2 in gauge mode.
const QString kDash = QStringLiteral("-");

// Without groups, 1234.5 with two decimals prints as "1234.50" rather than "1,234.50".
QLocale withoutGroups(QLocale locale)
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The time-of-day part of a day number: 45000.75 gives 0.75, which is 18:00. Because of floor,
// -0.25 also gives 0.75.
double fraction(double dayNumber)
{
    return dayNumber - std::floor(dayNumber);
}

// Rounds half to even: 0.125 gives 12.5 and then 12, while 0.135 gives 13.5 and then 14, up to
// float error.
qint64 percent(float value)
{
    return roundHalfEven(double(value) * 100);
}

// ModelParams holds two 16-bit numbers, the low one first. 0x00550014 gives low 20 and high 85,
// shown as "20/85" for model 4 and "20 / 85" for model 5. Other models show the whole value,
// 5570580.
QString consText(const DiveSummaryRecord &r)
{
    const int low = r.ModelParams & 0xFFFF;
    const int high = (r.ModelParams >> 16) & 0xFFFF;
    if (r.DecoModel == 5)
        return QString::number(low) + QStringLiteral(" / ") + QString::number(high);
    if (r.DecoModel == 4)
        return QString::number(low) + u'/' + QString::number(high);
    return QString::number(r.ModelParams);
}

// Gauge mode shows "none" whatever the circuit, and so does any circuit type other than 0 or 1.
QString circuitText(const DiveSummaryRecord &r)
{
    if (r.DecoModel == 0)
        return QStringLiteral("none");
    switch (r.CircuitType) {
    case 0:
        return QStringLiteral("OC");
    case 1:
        return QStringLiteral("CCR");
    default:
        return QStringLiteral("none");
    }
}

// At most 16 digits, because 16 hex digits fill the 64 bits. "1A2B" gives 6699; empty text gives
// nothing.
std::optional<quint64> hexValue(const QByteArray &serial)
{
    if (serial.isEmpty() || serial.size() > 16)
        return std::nullopt;
    bool ok = false;
    const quint64 value = serial.toULongLong(&ok, 16);
    // toULongLong accepts a "0x" prefix and blanks; a serial must be hex digits only.
    const bool digitsOnly =
        std::all_of(serial.begin(), serial.end(), [](char c) { return std::isxdigit(uchar(c)); });
    return ok && digitsOnly ? std::optional(value) : std::nullopt;
}

template<typename T> int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Hex serials come before all others and compare by value, so "FF" (255) sorts before "100" (256).
// Other serials compare as case-sensitive text after conversion from ANSI.
int compareSerials(const QByteArray &a, const QByteArray &b)
{
    const std::optional<quint64> x = hexValue(a);
    const std::optional<quint64> y = hexValue(b);
    if (x && y)
        return sign(*x, *y);
    if (x.has_value() != y.has_value())
        return x ? -1 : 1;
    return QString::compare(Ansi::fromAnsi(a), Ansi::fromAnsi(b));
}

} // namespace

namespace DetailsTable {

QStringList columnCaptions()
{
    return {QStringLiteral("Serial #"), QStringLiteral("#"),        QStringLiteral("Date"),
            QStringLiteral("Time"),     QStringLiteral("Depth"),    QStringLiteral("Dive time"),
            QStringLiteral("Model"),    QStringLiteral("Cons"),     QStringLiteral("Circuit"),
            QStringLiteral("fO2"),      QStringLiteral("fHe"),      QStringLiteral("fN2"),
            QStringLiteral("TTS"),      QStringLiteral("1st stop"), QStringLiteral("CNS %"),
            QStringLiteral("mb"),       QStringLiteral("Temp"),     QStringLiteral("Description")};
}

// Rounding to the millisecond first makes 0.4999999 s of float error reach a whole second before
// the division cuts. Whole days are dropped: a length of 1.25 days shows 06:00:00, and 0.75 shows
// 18:00:00.
QString clockText(double days)
{
    const qint64 s = roundHalfEven(fraction(days) * 86400000.0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600 % 24, 2, 10, QChar(u'0'))
        .arg(s / 60 % 60, 2, 10, QChar(u'0'))
        .arg(s % 60, 2, 10, QChar(u'0'));
}

// 3.0 prints as "3.0" and becomes "3"; 3.5 stays "3.5". The suffix uses the locale's decimal
// point, so "3,0" becomes "3" in a comma locale.
QString oneOptionalDecimal(double value, const QLocale &locale)
{
    QString text = locale.toString(value, 'f', 1);
    const QString zero = locale.decimalPoint() + u'0';
    if (text.endsWith(zero))
        text.chop(zero.size());
    return text;
}

bool leftAligned(int column)
{
    return column == colSerial || column == colTemp || column == colDescription;
}

// A model outside 0..5 gives an empty name.
QString modelName(int decoModel)
{
    static const QStringList names = {QStringLiteral("Gauge mode"), QStringLiteral("VPM-B"),
                                      QStringLiteral("VPM-B/E"),    QStringLiteral("VPM-B/FBO"),
                                      QStringLiteral("ZHL-GF"),     QStringLiteral("VPM-B + GFS")};
    return decoModel >= 0 && decoModel < names.size() ? names[decoModel] : QString();
}

// Percentages for helium and nitrogen show a dash when they round to 0. TTS shows a dash below 1,
// and CNS in gauge mode shows one too. The serial and the notes are converted from ANSI.
QStringList rowTexts(const DiveSummaryRecord &r, const QLocale &systemLocale)
{
    const QLocale locale = withoutGroups(systemLocale);
    const QDateTime start = DayNumber::toDateTime(r.DiveDate);
    const bool gauge = r.DecoModel == 0;
    const qint64 he = percent(r.FHe);
    const qint64 n2 = percent(r.FN2);
    return {Ansi::fromAnsi(r.DC_sn),
            QString::number(r.DiveNumber),
            locale.toString(start.date(), QStringLiteral("dd MMM yyyy")),
            clockText(r.DiveDate),
            locale.toString(double(r.MaxDepth), 'f', 2),
            clockText(r.DiveLength),
            modelName(r.DecoModel),
            consText(r),
            circuitText(r),
            gauge ? kDash : QString::number(percent(r.FO2)),
            he == 0 ? kDash : QString::number(he),
            n2 == 0 ? kDash : QString::number(n2),
            r.TTS < 1 ? kDash : QString::number(r.TTS),
            r.FirstStopDepth == 0 ? kDash : oneOptionalDecimal(double(r.FirstStopDepth), locale),
            gauge ? kDash : QString::number(r.CNSEnd - r.CNSStart),
            oneOptionalDecimal(double(r.Elevation), locale),
            locale.toString(double(r.WaterTemp), 'f', 1),
            Ansi::fromAnsi(r.Notes)};
}

// Each row's texts are computed once here, so later sorting reorders rows without formatting
// again.
QList<Row> rowsOf(const QList<DiveSummaryRecord> &records, const QLocale &locale)
{
    QList<Row> rows;
    rows.reserve(records.size());
    for (const DiveSummaryRecord &r : records)
        rows.append({r, rowTexts(r, locale)});
    return rows;
}

// Positions for which cache.at gives nothing are skipped, so a row's index need not equal its
// cache index.
QList<Row> cacheRows(const SummaryRecords &cache, const QLocale &locale)
{
    QList<DiveSummaryRecord> records;
    const int count = cache.count();
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (std::optional<DiveSummaryRecord> r = cache.at(i))
            records.append(std::move(*r));
    }
    return rowsOf(records, locale);
}

// Most columns compare at the precision their texts show, so rows that print alike compare equal
// and keep their order. Date compares whole days and Time compares seconds of the day. An unknown
// column gives 0, which leaves the order unchanged.
int compare(const DiveSummaryRecord &a, const DiveSummaryRecord &b, int column)
{
    switch (column) {
    case colSerial:
        return compareSerials(a.DC_sn, b.DC_sn);
    case colNumber:
        return sign(a.DiveNumber, b.DiveNumber);
    case colDate:
        return sign(std::floor(a.DiveDate), std::floor(b.DiveDate));
    case colTime:
        return sign(roundHalfEven(fraction(a.DiveDate) * 86400), roundHalfEven(fraction(b.DiveDate) * 86400));
    case colDepth:
        return sign(std::trunc(double(a.MaxDepth) * 100), std::trunc(double(b.MaxDepth) * 100));
    case colDiveTime:
        return sign(roundHalfEven(fraction(a.DiveLength) * 86400),
                    roundHalfEven(fraction(b.DiveLength) * 86400));
    case colModel:
        return sign(a.DecoModel, b.DecoModel);
    case colCons:
        return sign(a.ModelParams, b.ModelParams);
    case colCircuit:
        return sign(a.CircuitType, b.CircuitType);
    case colFO2:
        return sign(percent(a.FO2), percent(b.FO2));
    case colFHe:
        return sign(percent(a.FHe), percent(b.FHe));
    case colFN2:
        return sign(percent(a.FN2), percent(b.FN2));
    case colTTS:
        return sign(a.TTS, b.TTS);
    case colFirstStop:
        return sign(roundHalfEven(a.FirstStopDepth), roundHalfEven(b.FirstStopDepth));
    case colCNS:
        return sign(a.CNSEnd - a.CNSStart, b.CNSEnd - b.CNSStart);
    case colMb:
        return sign(roundHalfEven(double(a.Elevation) * 100), roundHalfEven(double(b.Elevation) * 100));
    case colTemp:
        return sign(roundHalfEven(double(a.WaterTemp) * 100), roundHalfEven(double(b.WaterTemp) * 100));
    case colDescription:
        return QString::compare(Ansi::fromAnsi(a.Notes), Ansi::fromAnsi(b.Notes), Qt::CaseInsensitive);
    default:
        return 0;
    }
}

// Descending order swaps the arguments rather than negating the result. This keeps a strict
// ordering, and equal rows keep their order in both directions.
void sortRows(QList<Row> &rows, int column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        return ascending ? compare(a.record, b.record, column) < 0 : compare(b.record, a.record, column) < 0;
    });
}

// Each length is rounded to whole minutes before adding. Two dives of 30.4 minutes give 30 + 30 =
// 60, not the 61 that the rounded 60.8 would give.
Totals totals(const QList<DiveSummaryRecord> &records)
{
    Totals t;
    t.dives = int(records.size());
    for (const DiveSummaryRecord &r : records)
        t.minutes += roundHalfEven(r.DiveLength * 1440);
    return t;
}

// Minutes are split into hours and zero-padded minutes: 125 gives "2h:05min".
QString totalsText(const Totals &t)
{
    return QStringLiteral("Dive time summary|Total dives:  ") + QString::number(t.dives) +
           QStringLiteral("\r\nTotal time:  ") +
           QStringLiteral("%1h:%2min").arg(t.minutes / 60).arg(t.minutes % 60, 2, 10, QChar(u'0'));
}

QChar separatorFor(ExportKind kind, const QLocale &locale)
{
    return kind == ExportKind::Tab ? QChar(u'\t') : LocaleFormats::listSeparator(locale);
}

// CR LF becomes one blank before single characters are replaced, so a Windows line break turns
// into one blank, not two. With a comma, say "hi" becomes "say ""hi""" inside quotes.
QString exportField(QString field, QChar separator)
{
    if (separator == u'\t') {
        field.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (QChar &c : field) {
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        }
        return field;
    }
    if (!field.contains(separator) && !field.contains(u'"') && !field.contains(u'\r') &&
        !field.contains(u'\n'))
        return field;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

// Every field, the last included, is followed by the separator, so each line ends with a separator
// before CR LF.
QByteArray exportText(const QList<Row> &rows, QChar separator)
{
    QString text;
    const auto appendLine = [&](const QStringList &fields) {
        for (const QString &field : fields)
            text += exportField(field, separator) + separator;
        text += QStringLiteral("\r\n");
    };
    appendLine(columnCaptions());
    for (const Row &row : rows)
        appendLine(row.texts);
    return Ansi::toAnsi(text);
}

} // namespace DetailsTable
