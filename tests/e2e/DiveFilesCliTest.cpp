/*
 * Builds a store of three dive files with the X1 and TDC log builders, one of them defective, and
 * checks what nrdlm-cli summary, details and list print from it. Summary and details load each
 * file, so the defective dive is missing from their output, and summary also leaves divesmry.dat
 * behind for later runs. List works from file names alone. dateKey yields the day number that list
 * prints in its last column.
 */
#include "CliRunner.h"

#include "DayNumber.h"
#include "DiveFileBuilder.h"
#include "DiveSummaryRecord.h"
#include "TdcLogBuilder.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QFile>

#include <gtest/gtest.h>

// nrdlm-cli summary, details and list over a store of real dive files made by the device-log builders.
namespace {

// The base names writeTo gives the three dives: serial, dive number and date, which the output
// checks compare against.
const QString kX1 = QStringLiteral("00004711_003_12-Mar-2024");
const QString kTdc = QStringLiteral("18030022_005_14-Mar-2024");
const QString kDefective = QStringLiteral("00004711_004_13-Mar-2024");

// Open-circuit trimix, ZHL-GF 30/85, with notes; 45 min 30 s from 10:15.
DiveFileBuilder x1Dive()
{
    // Worked values for the checks below: the deepest sample of 3012 cm prints as 30.12, 45*60+30
    // = 2730 s as 00:45:30, the coldest reading 180 as 18.0, and the trimix slot (44 N2, 35 He)
    // leaves 100-44-35 = 21 oxygen.
    return X1LogBuilder()
        .identity("4711-2.13")
        .diveNumber(3)
        .start(QDateTime(QDate(2024, 3, 12), QTime(10, 15), Qt::UTC))
        .durationSeconds(45 * 60 + 30)
        .surfacePressure(990)
        .decoModel(4)
        .gradientFactors(30, 85)
        .cns(5, 17)
        .gasTable({{.n2 = 79, .tableIndex = 0}, {.n2 = 44, .he = 35, .tableIndex = 1}})
        .sample({.depthCm = 800, .temp = 220})
        .sample(
            {.depthCm = 3012, .temp = 180, .firstStopCm = 900, .minutes = 12, .stopTime = 2, .gasSlot = 1})
        .sample({.depthCm = 1500, .temp = 190, .firstStopCm = 600, .minutes = 6, .stopTime = 1})
        .sample({.depthCm = 300, .temp = 200})
        .diveFile()
        .description("Reef,\"Good vis\"");
}

// A TDC-3 dive in gauge mode (no gas table): 32 minutes from 08:05.
DiveFileBuilder tdcGaugeDive()
{
    // gasKind(0) puts the dive in gauge mode. The deepest sample of 1875 cm gives 18.75, the
    // coldest reading 140 gives 14.0, and 32*60 s gives 00:32:00.
    return TdcLogBuilder()
        .serial(QStringLiteral("1803-0022"))
        .diveNumber(5)
        .gasKind(0)
        .start(QDateTime(QDate(2024, 3, 14), QTime(8, 5), Qt::UTC))
        .durationSeconds(32 * 60)
        .surfacePressure(1012)
        .cns(0, 0)
        .sample({.temp = 150, .depthCm = 0})
        .sample({.depthCm = 600})
        .sample({.temp = 140, .depthCm = 1875})
        .sample({.depthCm = 400})
        .diveFile();
}

// The header promises more samples than the log holds.
DiveFileBuilder defectiveDive()
{
    // Two samples are written but storedSampleCount claims three, so this dive fails to load; its
    // file name still shows up in list.
    X1LogBuilder builder = X1LogBuilder().identity("4711-2.13").diveNumber(4);
    builder.gas({.n2 = 79}).sample({.depthCm = 500}).sample({.depthCm = 600});
    return builder.storedSampleCount(3).diveFile().date(QDate(2024, 3, 13));
}

void writeStore(const TestHome &home)
{
    // writeTo returns an empty path on failure. ASSERT_FALSE here returns only from this helper,
    // so the calling test goes on to compare its output.
    for (const DiveFileBuilder &file : {x1Dive(), tdcGaugeDive(), defectiveDive()})
        ASSERT_FALSE(file.writeTo(home.folders().storeFolder).isEmpty());
}

QStringList fields(const QString &line)
{
    return line.split(u'\t');
}

int dateKey(const QDate &date)
{
    // The day number of midnight UTC on the date, the integer that list prints as the dive's date
    // key.
    return int(DayNumber::fromDateTime(QDateTime(date, QTime(0, 0), Qt::UTC)));
}

} // namespace

TEST(DiveFilesCli, SummaryBuildsTheCacheFromTheDiveFiles)
{
    TestHome home;
    writeStore(home);
    const CliResult run = runCli({QStringLiteral("summary")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QStringList out = lines(run.out);
    ASSERT_EQ(out.size(), 3) << run.out.constData(); // the heading and one line per readable dive
    // Summary writes divesmry.dat into the store, and its size is pinned at 768 bytes for these
    // two loaded dives.
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("divesmry.dat"))).size(), 768);

    // Summary prints raw values: an ISO date, the deco model as 4, the gradient factors packed as
    // high*65536+low (85*65536+30 = 5570590), the description with its comma and quotes blanked,
    // and the base name last.
    EXPECT_EQ(
        fields(out[1]),
        QStringList({QStringLiteral("4711"), QStringLiteral("3"), QStringLiteral("2024-03-12"),
                     QStringLiteral("10:15:00"), QStringLiteral("30.12"), QStringLiteral("00:45:30"),
                     QStringLiteral("4"), QString::number(85 * 65536 + 30), QStringLiteral("0"),
                     QStringLiteral("21"), QStringLiteral("35"), QStringLiteral("44"), QStringLiteral("12"),
                     QStringLiteral("9"), QStringLiteral("12"), QStringLiteral("990"), QStringLiteral("18.0"),
                     QStringLiteral("Reef  Good vis  "), kX1}));
    const QStringList tdc = fields(out[2]);
    ASSERT_EQ(tdc.size(), 19);
    // The TDC serial is printed with its device name, unlike the X1's plain 4711.
    EXPECT_EQ(tdc[0], QStringLiteral("1803-0022: TDC-3"));
    EXPECT_EQ(tdc[1], QStringLiteral("5"));
    EXPECT_EQ(tdc[2], QStringLiteral("2024-03-14"));
    EXPECT_EQ(tdc[3], QStringLiteral("08:05:00"));
    EXPECT_EQ(tdc[4], QStringLiteral("18.75"));
    EXPECT_EQ(tdc[5], QStringLiteral("00:32:00"));
    EXPECT_EQ(tdc[6], QStringLiteral("0"));
    EXPECT_EQ(tdc[15], QStringLiteral("1012"));
    EXPECT_EQ(tdc[16], QStringLiteral("14.0"));
    EXPECT_EQ(tdc[18], kTdc);

    // The cache is there now: a later run prints it without loading the dives again.
    ASSERT_TRUE(QFile::remove(home.storeFile(kX1 + QStringLiteral(".nrdive"))));
    EXPECT_EQ(lines(runCli({QStringLiteral("summary")}).out), out);
}

TEST(DiveFilesCli, DetailsRowsAndExportsFromTheDiveFiles)
{
    TestHome home;
    writeStore(home);
    const CliResult shown = runCli({QStringLiteral("details")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
    const QStringList out = lines(shown.out);
    ASSERT_EQ(out.size(), 3) << shown.out.constData();
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("Serial #\t#\tDate\tTime\tDepth\t")));
    // Every field, the last one too, is followed by the separator.
    EXPECT_EQ(
        fields(out[1]),
        QStringList({QStringLiteral("4711"), QStringLiteral("3"), QStringLiteral("12 Mar 2024"),
                     QStringLiteral("10:15:00"), QStringLiteral("30.12"), QStringLiteral("00:45:30"),
                     QStringLiteral("ZHL-GF"), QStringLiteral("30/85"), QStringLiteral("OC"),
                     QStringLiteral("21"), QStringLiteral("35"), QStringLiteral("44"), QStringLiteral("12"),
                     QStringLiteral("9"), QStringLiteral("12"), QStringLiteral("990"), QStringLiteral("18.0"),
                     QStringLiteral("Reef  Good vis  "), QString()}));
    // The gauge-mode dive: no circuit, no oxygen, no CNS figure.
    const QStringList gauge = fields(out[2]);
    // Details spells out what summary prints raw: 14 Mar 2024, ZHL-GF or Gauge mode, 30/85, OC or
    // none, and - where there is no gas or CNS. Its 18 fields each end in a tab, so a split gives
    // 19 pieces, the last one empty.
    ASSERT_EQ(gauge.size(), 19);
    EXPECT_EQ(gauge[0], QStringLiteral("1803-0022: TDC-3"));
    EXPECT_EQ(gauge[2], QStringLiteral("14 Mar 2024"));
    EXPECT_EQ(gauge[4], QStringLiteral("18.75"));
    EXPECT_EQ(gauge[5], QStringLiteral("00:32:00"));
    EXPECT_EQ(gauge[6], QStringLiteral("Gauge mode"));
    EXPECT_EQ(gauge[8], QStringLiteral("none"));
    EXPECT_EQ(gauge[9], QStringLiteral("-"));
    EXPECT_EQ(gauge[12], QStringLiteral("-"));
    EXPECT_EQ(gauge[13], QStringLiteral("-"));
    EXPECT_EQ(gauge[14], QStringLiteral("-"));
    EXPECT_EQ(gauge[16], QStringLiteral("14.0"));

    const QString txt = home.path() + QStringLiteral("/dives.txt");
    const QString csv = home.path() + QStringLiteral("/dives.csv");
    // The exports reuse the details rows: --txt separates fields with tabs, --csv with a separator
    // character.
    ASSERT_EQ(runCli({QStringLiteral("details"), QStringLiteral("--txt"), txt}).exitCode, 0);
    ASSERT_EQ(runCli({QStringLiteral("details"), QStringLiteral("--csv"), csv}).exitCode, 0);
    const QList<QByteArray> tabLines = TestFiles::read(txt).split('\n');
    ASSERT_EQ(tabLines.size(), 4); // three lines and nothing after the last CR LF
    EXPECT_TRUE(tabLines[3].isEmpty());
    for (int i = 0; i < 3; ++i) {
        // Each exported line is the printed line plus a CR, so splitting on LF leaves the CR at
        // the end.
        EXPECT_TRUE(tabLines[i].endsWith("\t\r")) << i;
        EXPECT_EQ(tabLines[i].count('\t'), 18) << i;
        // Once the CR is chopped off, each file line must equal the printed line, header included.
        EXPECT_EQ(QString::fromLatin1(tabLines[i]).chopped(1), out[i]) << i;
    }
    const QByteArray csvText = TestFiles::read(csv);
    ASSERT_FALSE(csvText.isEmpty());
    EXPECT_FALSE(csvText.contains('\t'));
    // The separator is read back as the character just before the first CR, which ends the last
    // field; a comma or a semicolon is accepted.
    const char separator = csvText.at(csvText.indexOf('\r') - 1);
    EXPECT_TRUE(separator == ',' || separator == ';') << separator;
    // Only the first three pieces are checked, since the split leaves an empty piece after the
    // final CR LF.
    for (const QByteArray &line : csvText.split('\n').mid(0, 3)) {
        EXPECT_TRUE(line.endsWith(QByteArray(1, separator) + '\r'));
        EXPECT_EQ(line.count(separator), 18) << line.constData();
    }
}

TEST(DiveFilesCli, ListOfRealDiveFiles)
{
    TestHome home;
    writeStore(home);
    // Each list line holds the base name, a display name, the alias column (empty here) and the
    // day key.
    const CliResult listed = runCli({QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, 0);
    // Two devices: shortened serials. Listing reads names only, so the defective dive is listed too.
    EXPECT_EQ(lines(listed.out), QStringList({kX1 + QStringLiteral("\t4711 003_12-Mar-2024\t\t") +
                                                  QString::number(dateKey(QDate(2024, 3, 12))),
                                              kDefective + QStringLiteral("\t4711 004_13-Mar-2024\t\t") +
                                                  QString::number(dateKey(QDate(2024, 3, 13))),
                                              kTdc + QStringLiteral("\t22 005_14-Mar-2024\t\t") +
                                                  QString::number(dateKey(QDate(2024, 3, 14)))}));
    // Listing does not build the summary cache.
    EXPECT_FALSE(QFile::exists(home.storeFile(QStringLiteral("divesmry.dat"))));
}
