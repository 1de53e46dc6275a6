/*
 * Runs nrdlm-cli export and print-logbook on dives written by storeDive, plus a file of 400 0x01
 * bytes that fails to load. Export writes a csv and a txt file per dive and one uddf file spanning
 * the dives. The unreadable file makes export exit 2 after writing what it could; print-logbook
 * writes one PDF page per dive and stops at the unreadable file.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QDir>

#include <gtest/gtest.h>

// nrdlm-cli export and print-logbook over dive files made by the device-log builders.
namespace {

QString storeDive(const TestHome &home, int number)
{
    // Sets the dive number on both the log and the dive file, and switches to gas slot 1 at 20 m.
    // The written name carries the number as 001, 002 and so on.
    return X1LogBuilder()
        .diveNumber(number)
        .gasTable({{.n2 = 79}, {.n2 = 50, .tableIndex = 1}})
        .samples({{.depthCm = 900}, {.depthCm = 2000, .gasSlot = 1}, {.depthCm = 500}})
        .diveFile()
        .diveNumber(number)
        .writeTo(home.folders().storeFolder);
}

} // namespace

TEST(ExportCli, AllTypesWritesTheCommandsFiles)
{
    TestHome home;
    const QString out = home.path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));
    // The last part of the output path, typed, appears in none of the written names; all of them
    // come from the dives' numbers and dates and land in the out folder.
    const CliResult result = runCli({QStringLiteral("export"), QStringLiteral("--format=all"),
                                     out + QStringLiteral("typed"), storeDive(home, 1), storeDive(home, 2)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The uddf name spans the first and last dive given; csv and txt come one per dive.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("001_12-Mar-2024.csv"), QStringLiteral("001_12-Mar-2024.txt"),
                           QStringLiteral("001_12-Mar-2024_to_002_12-Mar-2024.uddf"),
                           QStringLiteral("002_12-Mar-2024.csv"), QStringLiteral("002_12-Mar-2024.txt")}));
    const QByteArray uddf = TestFiles::read(out + QStringLiteral("001_12-Mar-2024_to_002_12-Mar-2024.uddf"));
    EXPECT_TRUE(uddf.contains("\t\t<name>Nereon divelog manager</name>\r\n"));
    // NRDLM_VERSION is a string literal joined to the tags, so the file must carry this build's
    // version.
    EXPECT_TRUE(uddf.contains("<version>" NRDLM_VERSION "</version>"));
}

TEST(ExportCli, RefusedDiveAndBadUse)
{
    TestHome home;
    const QString bad = home.folders().storeFolder + QStringLiteral("00004711_009_12-Mar-2024.nrdive");
    ASSERT_TRUE(TestFiles::write(bad, QByteArray(400, '\x01')));
    const QString out = home.path() + QStringLiteral("/one");
    const CliResult result =
        runCli({QStringLiteral("export"), QStringLiteral("--format=uddf32"), out, storeDive(home, 1), bad});
    // The bad dive fails with exit 2 and is named on stderr, yet the uddf is written for the
    // loadable dive. Its name still spans 001 to 009, and it sits in the home, the folder of the
    // out path.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("00004711_009_12-Mar-2024.nrdive: Unable to load dive file"));
    EXPECT_TRUE(TestFiles::read(home.path() + QStringLiteral("/001_12-Mar-2024_to_009_12-Mar-2024.uddf"))
                    .contains("<dive id=\"dive_00004711_001_12-Mar-2024\">"));
    // pdf is not an export format, so this is a usage error with exit 1.
    EXPECT_EQ(runCli({QStringLiteral("export"), QStringLiteral("--format=pdf"), out, bad}).exitCode, 1);
}

TEST(ExportCli, PrintLogBookWritesOnePageADive)
{
    TestHome home;
    const QString pdf = home.path() + QStringLiteral("/logbook.pdf");
    const CliResult result = runCli(
        {QStringLiteral("print-logbook"), pdf, storeDive(home, 1), storeDive(home, 2), storeDive(home, 3)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // One page per dive: three dives print three pages.
    EXPECT_EQ(result.out, "3 pages\n");
    EXPECT_TRUE(TestFiles::read(pdf).startsWith("%PDF"));
    const QString bad = home.folders().storeFolder + QStringLiteral("00004711_009_12-Mar-2024.nrdive");
    ASSERT_TRUE(TestFiles::write(bad, QByteArray(400, '\x01')));
    const CliResult stopped = runCli({QStringLiteral("print-logbook"), pdf, storeDive(home, 1), bad});
    EXPECT_EQ(stopped.exitCode, 2);
    // Printing stops at the unreadable dive after the one page already printed.
    EXPECT_TRUE(stopped.err.contains("Unable to load dive file; 1 pages printed"));
}
