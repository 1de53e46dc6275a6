#include "DiveExportText.h"
#include "Ansi.h"
#include "DiveTableBuilder.h"
#include "LocaleFormats.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);
// The file name carries the dive name "003", which the summary test expects as "Dive: 003".
const QString kFile = QStringLiteral("/store/00004711_003_12-Mar-2024.nrdive");

// Every row gets the same depth, so with the default 12.34 the depth column shows 12.3 at one
// decimal.
TSWDive flatDive(int rows, float depth = 12.34f)
{
    return DiveTableBuilder().rows(std::vector<DiveRow>(std::size_t(rows), DiveRow{.depth = depth})).build();
}

// The sample file's lines.
QStringList sampleLines(const DiveExportText &text)
{
    // Lines end in CR LF; when the text ends with a line break the split leaves an empty last
    // entry, which is dropped so sizes count only real lines.
    QStringList lines = Ansi::fromAnsi(text.samplesFile).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString column(const QString &line, int index, QChar separator = u',')
{
    // value() gives an empty string when the line has fewer fields than index + 1, so a short line
    // fails the comparison instead of reading out of range.
    return line.split(separator).value(index);
}

} // namespace

TEST(DiveExportText, RunTimeAtTenSeconds)
{
    // 13 rows plus the two brackets give 15 samples, which with the header make the 16 lines
    // asserted below.
    const TSWDive dive = flatDive(13); // 15 samples with the brackets
    const QStringList text =
        sampleLines(BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 40, kEnglish));
    ASSERT_EQ(text.size(), 16);
    EXPECT_TRUE(text[0].startsWith(QStringLiteral("Depth,RunTime,NDLTime,StopD,StopT,EndDeco,CC,")));
    const char *expected[] = {"0:00:00", "0:00:10", "0:00:20", "0:00:30",
                              "0:00:40", "0:00:50", "0:01:00", "0:01:10"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(column(text[i + 1], 1), QLatin1String(expected[i])) << i;
    EXPECT_EQ(column(text[15], 1), QLatin1String("0:02:20"));
}

TEST(DiveExportText, RunTimeAtQuarterSeconds)
{
    const TSWDive dive = flatDive(250);
    const QStringList text =
        sampleLines(BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 1, kEnglish));
    QStringList times;
    for (int i = 1; i <= 6; ++i)
        times << column(text[i], 1);
    EXPECT_EQ(times.join(u' '), QLatin1String("0:00:00 0:00:00 0:00:00 0:00:01 0:00:01 0:00:01"));
    EXPECT_EQ(column(text[241], 1), QLatin1String("0:01:00"));
}

TEST(DiveExportText, CommaDecimalLocale)
{
    TSWDive dive = flatDive(2);
    // Sample 1 gets a first stop of 75 minutes, which the stop time column shows as 1:15:00.
    dive.Segment[1].FirstStopTime = 75;
    dive.Segment[1].FirstStopDepth = 6;
    const QLocale german(QLocale::German, QLocale::Germany);
    // The upper-case ".CSV" still selects the locale's list separator, which the test expects to
    // be ';' for German.
    const DiveExportText text = BuildDiveExportText(kFile, QStringLiteral(".CSV"), dive, 4, german);
    const QStringList fields = sampleLines(text)[2].split(u';'); // sample 1
    ASSERT_EQ(fields.size(), 18);
    EXPECT_EQ(fields[0], QLatin1String("12,3"));
    EXPECT_EQ(fields[4], QLatin1String("1:15:00"));
    EXPECT_EQ(fields[7], QLatin1String("0,21"));
    // Field 17 is the water temperature; the default row gives 20.0.
    EXPECT_EQ(fields[17], QLatin1String("20,0"));
    EXPECT_TRUE(text.summary.contains(QStringLiteral("Max: 12,3 m")));
    // Another extension keeps the tabs.
    const QStringList tabs = sampleLines(BuildDiveExportText(kFile, QStringLiteral(".txt"), dive, 4, german));
    EXPECT_EQ(tabs[2].split(u'\t').size(), 18);
}

// Locales whose minus sign (U+2212) the code page lacks: every number still reads as one.
TEST(DiveExportText, NegativeNumbersKeepTheirMinusInEveryLocale)
{
    // The temperature is in tenths, so -15 shows as -1.5; each segment's setpoint of -1 shows as
    // -1.00 in field 10.
    TSWDive dive = DiveTableBuilder().rows({DiveRow{.depth = 3.0f, .temp = -15}}).build();
    for (TDiveSeg &s : dive.Segment)
        s.SP = -1;
    for (const char *name : {"sv_SE", "nb_NO", "fi_FI", "et_EE", "lt_LT", "sl_SI"}) {
        const QLocale locale(QString::fromLatin1(name));
        const DiveExportText text = BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 4, locale);
        // Any '?' in the bytes is taken as a character that did not survive the conversion to the
        // code page.
        EXPECT_FALSE(text.samplesFile.contains('?')) << name;
        const QChar separator = LocaleFormats::listSeparator(locale);
        const QStringList fields = sampleLines(text)[2].split(separator);
        ASSERT_EQ(fields.size(), 18) << name;
        const QString point = QString(LocaleFormats::decimalSeparator(locale));
        // The expected texts use an ASCII hyphen and the locale's own decimal separator, so only
        // the minus sign is held to one form across all six locales.
        EXPECT_EQ(fields[10], QStringLiteral("-1") + point + QStringLiteral("00")) << name;
        EXPECT_EQ(fields[17], QStringLiteral("-1") + point + QStringLiteral("5")) << name;
    }
}

// One rule for a value exactly half way: the sample file, the text file and the screen agree.
TEST(DiveExportText, ExactTiesRoundAsOnScreen)
{
    // 23.25 is exact in binary, so it is a true tie, and both the samples file and the summary
    // must round it away from zero.
    TSWDive dive = flatDive(2, 23.25f);
    dive.Info.MaxDepth = 23.25f;
    const DiveExportText text = BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 4, kEnglish);
    EXPECT_EQ(column(sampleLines(text)[2], 0), QStringLiteral("23.3"));
    EXPECT_TRUE(text.summary.contains(QStringLiteral("Max: 23.3 m")))
        << text.summary.join(u'|').toStdString();
    // Tying the expectation to QLocale itself makes the test fail too if the on-screen formatting
    // rounds differently.
    EXPECT_EQ(kEnglish.toString(23.25, 'f', 1), QStringLiteral("23.3"));
}

TEST(DiveExportText, SensorColumnsOnlyWithSensorRecords)
{
    TSWDive dive = flatDive(2);
    // With Temp_Imperial set, temperatures go out in Fahrenheit: 20.0 × 9/5 + 32 = 68.0.
    dive.Info.Temp_Imperial = 1;
    const QStringList plain =
        sampleLines(BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 4, kEnglish));
    EXPECT_EQ(plain[0].split(u',').size(), 18);
    EXPECT_EQ(column(plain[2], 17), QLatin1String("68.0")); // 20.0 C in F
    // Four entries, one per sample of two rows plus the brackets; entry 1 holds readings in
    // hundredths, so 120, 95 and 7 become 1.20, 0.95 and 0.07 on sample 1's line.
    dive.PO2Array.assign(4, TPO2Array{});
    dive.PO2Array[1] = {0x01, 120, 95, 7}; // flags do not matter
    const QStringList cells =
        sampleLines(BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 4, kEnglish));
    EXPECT_EQ(cells[0].split(u',').size(), 21);
    EXPECT_TRUE(cells[0].endsWith(QStringLiteral(",WtrT,PO2_C1,PO2_C2,PO2_C3")));
    EXPECT_TRUE(cells[2].endsWith(QStringLiteral(",1.20,0.95,0.07")));
    // Sample 0 has an empty entry and still gets all three columns at 0.00, so every line keeps 21
    // fields.
    EXPECT_TRUE(cells[1].endsWith(QStringLiteral(",0.00,0.00,0.00")));
}

TEST(DiveExportText, SummaryLines)
{
    TSWDive dive = flatDive(3);
    TDiveData &info = dive.Info;
    info.DC_sn = "4711";
    // The start is a day count whose .5 fraction gives 12:00; the end adds 47.6 minutes as a
    // fraction of the 1440 minutes in a day, so the summary shows 48 min of runtime and an end at
    // 12:47.
    info.DiveStartTime = 45363.5;
    info.DiveEndTime = 45363.5 + 47.6 / 1440;
    // 6060 minutes is 4 days (5760) plus 300 minutes, hence "4d 5h".
    info.SurfInt = 6060;
    // An elevation of 1012.5 shows as 1012 mb.
    info.Elevation = 1012.5f;
    info.CNSStart = 3;
    info.CNSEnd = 17;
    info.BatteryVoltStart = 180;
    info.BatteryVoltEnd = 170;
    info.GFLo = 30;
    info.GFHi = 85;
    const DiveExportText text = BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 4, kEnglish);
    EXPECT_EQ(text.summary.join(u'|'),
              QStringLiteral("s/n: 4711|Dive: 003|Date: 12/03/2024|Start: 12:00|Runtime: 48 min|End: 12:47|"
                             "Surf int: 4d 5h|Surf Press: 1012 mb|Model: ZHL-GF 30/85|CNS: 3 to 17 %|"
                             "Max: 12.3 m|Battery: 180 to 170%"));
    // DecoModel 0 drops the CNS and Battery lines, leaving 10 of the 12, with the model line still
    // at index 8.
    info.DecoModel = 0; // gauge mode: no CNS, no battery
    const DiveExportText gauge = BuildDiveExportText(kFile, QStringLiteral(".csv"), dive, 4, kEnglish);
    EXPECT_EQ(gauge.summary.size(), 10);
    EXPECT_EQ(gauge.summary[8], QLatin1String("Model: Gauge mode"));
    EXPECT_FALSE(gauge.summary.join(u'|').contains(QStringLiteral("CNS")));
    EXPECT_FALSE(gauge.summary.join(u'|').contains(QStringLiteral("Battery")));
}

TEST(DiveExportText, ModelLines)
{
    TSWDive dive = flatDive(1);
    struct Case
    {
        int model, conservatism, gfHi;
        const char *line;
    } cases[] = {{1, 2, 0, "Model: VPM-B +2"},
                 {3, 4, 0, "Model: VPM-B/FBO +4"},
                 {5, 1, 90, "Model: VPM-B + GFS 1 / 90"}};
    for (const Case &c : cases) {
        dive.Info.DecoModel = c.model;
        dive.Info.VPMConserve = c.conservatism;
        dive.Info.GFHi = c.gfHi;
        // Only the summary is compared, so an empty extension is passed.
        EXPECT_EQ(BuildDiveExportText(kFile, QString(), dive, 4, kEnglish).summary[8], QLatin1String(c.line));
    }
}

TEST(DiveExportText, DiveNames)
{
    struct Case
    {
        // Each case pairs a path with the expected name, from an eight-character first part, a
        // shorter one, a name with a space, a name without underscores and one with a dot inside;
        // an empty name means none is found.
        const char *file, *name;
    } cases[] = {
        {"/s/00004711_003_12-Mar-2024.nrdive", "003"},
        {"/s/4711_003_12-Mar-2024.nrdive", "4711"},
        {"/s/A 017_x.nrdive", "017"},
        {"/s/plain.nrdive", ""},
        {"/s/12345678_9.v2.nrdive", ""}, // the name ends at the first "."
    };
    for (const Case &c : cases)
        EXPECT_EQ(exportDiveName(QString::fromLatin1(c.file)), QLatin1String(c.name)) << c.file;
}
