/*
 * Checks the dive details table: how one summary record becomes column texts, how two records
 * compare per column, how rows sort, how dive time is totalled and how rows are exported as
 * separated text. Records come from a small factory that fills in serial, number, name, date and
 * length, and each test then sets only the fields it checks. Dates are day numbers built from a
 * QDateTime, and lengths are fractions of a day.
 */
#include "DetailsTable.h"

#include "DayNumber.h"

#include <gtest/gtest.h>

using namespace DetailsTable;

namespace {

// The C locale keeps month abbreviations and decimal points fixed whatever the machine's own
// settings are.
const QLocale kEnglish = QLocale::c();

// Builds a record whose Name joins the serial, the number zero-padded to three digits and a fixed
// date part. For example, serial 12345 and number 17 give 12345_017_05-Jan-2015, whatever date is
// passed.
DiveSummaryRecord record(const char *serial, int number, double date, double lengthSeconds)
{
    DiveSummaryRecord r;
    r.DC_sn = serial;
    r.DiveNumber = number;
    r.Name =
        QStringLiteral("%1_%2_05-Jan-2015").arg(QString::fromLatin1(serial)).arg(number, 3, 10, QChar(u'0'));
    r.DiveDate = date;
    // DiveLength is kept in days, so seconds are divided by 86400; 600 s becomes about 0.00694.
    r.DiveLength = lengthSeconds / 86400.0;
    return r;
}

double at(QDate date, QTime time)
{
    return DayNumber::fromDateTime(QDateTime(date, time));
}

// Collects the first column of each row, which the sorting test reads as the serial.
QStringList serialOrder(const QList<Row> &rows)
{
    QStringList serials;
    for (const Row &r : rows)
        serials << r.texts[0];
    return serials;
}

} // namespace

TEST(DetailsTable, DecompressionDiveRow)
{
    DiveSummaryRecord r = record("12345", 17, at(QDate(2015, 1, 5), QTime(9, 30, 15)), 3940);
    r.MaxDepth = 42.125f;
    r.DecoModel = 4;
    // The parameters pack two figures: the low 16 bits (30) are shown first and the high 16 bits
    // (85) second, giving 30/85.
    r.ModelParams = 85 * 65536 + 30;
    r.CircuitType = 1;
    r.FO2 = 0.18f;
    r.FHe = 0.45f;
    r.FN2 = 0.37f;
    r.TTS = 23;
    r.FirstStopDepth = 21;
    // The CNS column shows the rise during the dive, 27 - 3 = 24, rather than either value alone.
    r.CNSStart = 3;
    r.CNSEnd = 27;
    r.Elevation = 1012.5f;
    r.WaterTemp = 11.25f;
    r.Notes = "Wall, drift";
    const QStringList texts = rowTexts(r, kEnglish);
    // Depth shows two decimals (42.125 to 42.13), 3940 s shows as 01:05:40, gas fractions show as
    // whole percents and temperature shows one decimal (11.25 to 11.3).
    const QStringList expected = {
        QStringLiteral("12345"),    QStringLiteral("17"),    QStringLiteral("05 Jan 2015"),
        QStringLiteral("09:30:15"), QStringLiteral("42.13"), QStringLiteral("01:05:40"),
        QStringLiteral("ZHL-GF"),   QStringLiteral("30/85"), QStringLiteral("CCR"),
        QStringLiteral("18"),       QStringLiteral("45"),    QStringLiteral("37"),
        QStringLiteral("23"),       QStringLiteral("21"),    QStringLiteral("24"),
        QStringLiteral("1012.5"),   QStringLiteral("11.3"),  QStringLiteral("Wall, drift")};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(texts.size(), kColumnCount);

    // Model 5 keeps the same low/high split but puts spaces around the slash and names a different
    // model.
    r.DecoModel = 5;
    r.ModelParams = 80 * 65536 + 2;
    EXPECT_EQ(rowTexts(r, kEnglish)[colCons], QStringLiteral("2 / 80"));
    EXPECT_EQ(rowTexts(r, kEnglish)[colModel], QStringLiteral("VPM-B + GFS"));
    // Model 1 shows only the low figure of the parameters.
    r.DecoModel = 1;
    r.ModelParams = 3;
    EXPECT_EQ(rowTexts(r, kEnglish)[colCons], QStringLiteral("3"));
    // A first stop that is not a whole number keeps its fraction.
    r.FirstStopDepth = 7.5f;
    EXPECT_EQ(rowTexts(r, kEnglish)[colFirstStop], QStringLiteral("7.5"));
}

TEST(DetailsTable, GaugeModeRow)
{
    DiveSummaryRecord r = record("12345", 1, at(QDate(2015, 1, 5), QTime(9, 0)), 600);
    // Model 0 is gauge mode: the circuit reads none although CircuitType is 1, and oxygen, helium,
    // CNS, TTS and first stop show a dash, while nitrogen and pressure still show their figures.
    r.DecoModel = 0;
    r.CircuitType = 1;
    r.FO2 = 0.21f;
    r.FN2 = 0.79f;
    r.CNSStart = 1;
    r.CNSEnd = 5;
    r.Elevation = 1013;
    const QStringList texts = rowTexts(r, kEnglish);
    EXPECT_EQ(texts[colModel], QStringLiteral("Gauge mode"));
    EXPECT_EQ(texts[colCircuit], QStringLiteral("none"));
    EXPECT_EQ(texts[colFO2], QStringLiteral("-"));
    EXPECT_EQ(texts[colCNS], QStringLiteral("-"));
    EXPECT_EQ(texts[colFHe], QStringLiteral("-"));
    EXPECT_EQ(texts[colFN2], QStringLiteral("79"));
    EXPECT_EQ(texts[colTTS], QStringLiteral("-"));
    EXPECT_EQ(texts[colFirstStop], QStringLiteral("-"));
    EXPECT_EQ(texts[colMb], QStringLiteral("1013"));
}

TEST(DetailsTable, ColumnsCompareTheirFigures)
{
    // a is a later day but an earlier clock time than b, it is longer, and its serial is higher
    // when read as hexadecimal.
    DiveSummaryRecord a = record("A", 2, at(QDate(2015, 1, 6), QTime(8, 0)), 1800);
    DiveSummaryRecord b = record("9", 10, at(QDate(2015, 1, 5), QTime(10, 0)), 1200);
    a.MaxDepth = 30.004f;
    b.MaxDepth = 30.009f; // the same to the hundredth
    a.Notes = "reef";
    b.Notes = "Reef";
    a.Elevation = 1013.24f;
    b.Elevation = 1013.26f;
    EXPECT_GT(compare(a, b, colSerial), 0); // hexadecimal A is 10
    EXPECT_LT(compare(a, b, colNumber), 0);
    EXPECT_GT(compare(a, b, colDate), 0);
    EXPECT_LT(compare(a, b, colTime), 0);
    // Depths equal to the hundredth compare equal, which matches what the column shows.
    EXPECT_EQ(compare(a, b, colDepth), 0);
    EXPECT_GT(compare(a, b, colDiveTime), 0);
    // The notes differ only in case and compare equal.
    EXPECT_EQ(compare(a, b, colDescription), 0);
    // Pressures only 0.02 apart still order a before b.
    EXPECT_LT(compare(a, b, colMb), 0);
}

TEST(DetailsTable, SerialsThatAreNotHexadecimalSortAsText)
{
    QList<DiveSummaryRecord> records = {record("1803022: TDC-3", 1, 1, 1), record("1A", 1, 1, 1),
                                        record("9", 1, 1, 1), record("1803001: TDC-3", 1, 1, 1)};
    // The two serials that read as hexadecimal come first, ordered by value (9 before 1A, which is
    // 26), and the others follow in text order. Descending order puts the last text first.
    QList<Row> rows = rowsOf(records, kEnglish);
    sortRows(rows, colSerial, true);
    EXPECT_EQ(serialOrder(rows),
              QStringList({QStringLiteral("9"), QStringLiteral("1A"), QStringLiteral("1803001: TDC-3"),
                           QStringLiteral("1803022: TDC-3")}));
    sortRows(rows, colSerial, false);
    EXPECT_EQ(serialOrder(rows).first(), QStringLiteral("1803022: TDC-3"));
}

TEST(DetailsTable, TotalsRoundEveryDive)
{
    // 1 h 5 min 40 s counts 66 minutes; 29 s rounds down, 30 s to the even minute.
    const QList<DiveSummaryRecord> records = {record("1", 1, 1, 3940), record("1", 2, 1, 29),
                                              record("1", 3, 1, 90), record("1", 4, 1, 150)};
    // Each dive is rounded to whole minutes before summing: 90 s is 1.5 min and rounds to 2, and
    // 150 s is 2.5 min and rounds to the even 2. The sum is 70 minutes, shown as 1h:10min.
    const Totals t = totals(records);
    EXPECT_EQ(t.dives, 4);
    EXPECT_EQ(t.minutes, 66 + 0 + 2 + 2);
    EXPECT_EQ(totalsText(t), QStringLiteral("Dive time summary|Total dives:  4\r\nTotal time:  1h:10min"));
    // An empty list gives zero dives and a zero time in the same format.
    EXPECT_EQ(totalsText(totals({})),
              QStringLiteral("Dive time summary|Total dives:  0\r\nTotal time:  0h:00min"));
}

TEST(DetailsTable, ExportSeparators)
{
    // The separator follows the chosen kind, except that a comma export in a German locale uses a
    // semicolon.
    EXPECT_EQ(separatorFor(ExportKind::Tab, kEnglish), u'\t');
    EXPECT_EQ(separatorFor(ExportKind::Comma, kEnglish), u',');
    EXPECT_EQ(separatorFor(ExportKind::Comma, QLocale(QLocale::German)), u';');

    DiveSummaryRecord r = record("12345", 1, at(QDate(2015, 1, 5), QTime(9, 0)), 600);
    r.Notes = "Caf\xe9";
    // The export ends each line with CR LF and puts the separator after every field, the last one
    // included. Splitting on LF therefore leaves a trailing CR on each line and an empty final
    // piece.
    const QByteArray text = exportText(rowsOf({r}, kEnglish), u';');
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[0], QByteArray("Serial #;#;Date;Time;Depth;Dive time;Model;Cons;Circuit;fO2;fHe;fN2;TTS;"
                                   "1st stop;CNS %;mb;Temp;Description;\r"));
    EXPECT_TRUE(lines[1].startsWith("12345;1;05 Jan 2015;09:00:00;0.00;00:10:00;Gauge mode;"));
    // The byte 0xE9 in the note comes out as that single byte.
    EXPECT_TRUE(lines[1].endsWith("Caf\xe9;\r"));
}

TEST(DetailsTable, ExportFieldsStayOneField)
{
    // Each case gives a field, the separator in use and the text it must be saved as. A field
    // holding the separator, a quote or a line break is wrapped in quotes with inner quotes
    // doubled. A comma is left alone when the separator is a semicolon. With a tab separator, the
    // tab and each CR LF or LF become one space and nothing is quoted.
    const struct
    {
        const char *field;
        char16_t separator;
        const char *saved;
    } cases[] = {
        {"Wall, drift", u',', "\"Wall, drift\""},         {"Wall, drift", u';', "Wall, drift"},
        {"Wall; drift", u';', "\"Wall; drift\""},         {"the \"Arch\"", u',', "\"the \"\"Arch\"\"\""},
        {"two\r\nlines", u',', "\"two\r\nlines\""},       {"plain", u',', "plain"},
        {"a\tb\r\nc\nd, \"e\"", u'\t', "a b c d, \"e\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exportField(QString::fromLatin1(c.field), QChar(c.separator)), QString::fromLatin1(c.saved))
            << c.field;

    DiveSummaryRecord r = record("12345", 1, at(QDate(2015, 1, 5), QTime(9, 0)), 600);
    r.Notes = "Wall, drift";
    // The same quoting holds inside a whole exported row, where the quoted note is followed by the
    // trailing separator and CR.
    const QList<QByteArray> lines = exportText(rowsOf({r}, kEnglish), u',').split('\n');
    EXPECT_TRUE(lines[1].endsWith(",\"Wall, drift\",\r")) << lines[1].toStdString();
}
