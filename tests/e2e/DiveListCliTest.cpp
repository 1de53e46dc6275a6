/*
 * Checks nrdlm-cli list, rename and details on stores made of empty .nrdive files or of a summary
 * cache saved directly. It covers the hint for an empty store, list order and the NewDivesFirst
 * setting, aliases kept in sn_map.ini and their removal, the names rename refuses, and details
 * export to tab and CSV files.
 */
#include "CliRunner.h"

#include "IniFile.h"
#include "Settings.h"
#include "SummaryRecords.h"
#include "TestHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

void dive(const TestHome &home, const char *name)
{
    // Opening for writing creates an empty file; list reads names only, so the content never
    // matters.
    QFile(home.storeFile(QString::fromLatin1(name) + QStringLiteral(".nrdive"))).open(QIODevice::WriteOnly);
}

} // namespace

TEST(DiveListCli, ListHonoursTheOrderSettingsAndAliases)
{
    TestHome home;
    // With no dives, list prints only a hint line.
    EXPECT_EQ(lines(runCli({QStringLiteral("list")}).out),
              QStringList({QStringLiteral(
                  " Transfer the log data from dive computer now.  Dives will then be listed here...")}));
    dive(home, "00012345_002_06-Jan-2015");
    dive(home, "00012345_001_05-Jan-2015");
    dive(home, "DemoDive");
    // The alias is trimmed, so " Wreck " is stored and shown as Wreck. rename accepts the name
    // with .nrdive here and without it below.
    ASSERT_EQ(runCli({QStringLiteral("rename"), QStringLiteral("00012345_002_06-Jan-2015.nrdive"),
                      QStringLiteral(" Wreck ")})
                  .exitCode,
              0);
    const CliResult listed = runCli({QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, 0);
    // Dives are listed oldest first, even though 002 was created first; DemoDive does not appear.
    // Day keys 42009 and 42010 are one day apart, like the dates.
    EXPECT_EQ(lines(listed.out),
              QStringList({QStringLiteral("00012345_001_05-Jan-2015\t001_05-Jan-2015\t\t42009"),
                           QStringLiteral("00012345_002_06-Jan-2015\tWreck\tWreck\t42010")}));

    // NewDivesFirst reverses the order, so the JSON starts with the 06-Jan dive and its alias.
    Settings::openForWriting().writeBool(QStringLiteral("NewDivesFirst"), true);
    const QJsonArray json =
        QJsonDocument::fromJson(runCli({QStringLiteral("list"), QStringLiteral("--json")}).out).array();
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(json[0].toObject()[QStringLiteral("file")].toString(),
              QStringLiteral("00012345_002_06-Jan-2015"));
    EXPECT_EQ(json[0].toObject()[QStringLiteral("alias")].toString(), QStringLiteral("Wreck"));
    EXPECT_EQ(json[1].toObject()[QStringLiteral("dateKey")].toInt(), 42009);

    // An all-space alias trims to empty and removes the dive's entry from the FILENAME_ALIAS
    // section.
    ASSERT_EQ(
        runCli({QStringLiteral("rename"), QStringLiteral("00012345_002_06-Jan-2015"), QStringLiteral("  ")})
            .exitCode,
        0);
    EXPECT_FALSE(
        IniFile(home.storeFile(QStringLiteral("sn_map.ini")))
            .valueExists(QStringLiteral("FILENAME_ALIAS"), QStringLiteral("00012345_002_06-Jan-2015")));
}

TEST(DiveListCli, RenameRefusesWhatIsNotAStoredDive)
{
    TestHome home;
    dive(home, "00012345_001_05-Jan-2015");
    // An unknown dive, a name with a path and a bracketed name are each refused with exit 3.
    for (const char *name : {"00012345_009_05-Jan-2015", "../Divedata/00012345_001_05-Jan-2015", "[x]"})
        EXPECT_EQ(runCli({QStringLiteral("rename"), QString::fromLatin1(name), QStringLiteral("x")}).exitCode,
                  3)
            << name;
    EXPECT_EQ(runCli({QStringLiteral("rename"), QStringLiteral("only-one")}).exitCode, 1);
    // Neither the refusals nor the usage error create sn_map.ini.
    EXPECT_FALSE(QFile::exists(home.storeFile(QStringLiteral("sn_map.ini"))));
}

TEST(DiveListCli, DetailsExportWithSeparators)
{
    TestHome home;
    DiveSummaryRecord r;
    r.Name = QStringLiteral("00012345_001_05-Jan-2015");
    r.DC_sn = "12345";
    r.DiveNumber = 1;
    // DiveDate is a day number with a fraction of a day, so 42009.5 is noon on 05 Jan 2015 and
    // shows as 12:00:00. DiveLength is also in days: 3940 s is 01:05:40.
    r.DiveDate = 42009.5;
    r.DiveLength = 3940.0 / 86400;
    // Saving the cache directly lets details show a dive that has no .nrdive file.
    SummaryRecords cache(home.folders().storeFolder);
    cache.addRecord(r);
    ASSERT_TRUE(cache.save());

    const CliResult shown = runCli({QStringLiteral("details")});
    ASSERT_EQ(shown.exitCode, 0);
    ASSERT_EQ(lines(shown.out).size(), 2);
    EXPECT_TRUE(lines(shown.out)[1].startsWith(QStringLiteral("12345\t1\t05 Jan 2015\t12:00:00\t")));

    const QString txt = home.path() + QStringLiteral("/dives.txt");
    const QString csv = home.path() + QStringLiteral("/dives.csv");
    ASSERT_EQ(runCli({QStringLiteral("details"), QStringLiteral("--txt"), txt}).exitCode, 0);
    ASSERT_EQ(runCli({QStringLiteral("details"), QStringLiteral("--csv"), csv}).exitCode, 0);
    QFile t(txt), c(csv);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
    const QByteArray tabText = t.readAll();
    const QByteArray csvText = c.readAll();
    EXPECT_TRUE(tabText.startsWith("Serial #\t#\tDate\t"));
    // Each line ends with a tab before CR LF; two CR LF pairs are the header and the one row.
    EXPECT_TRUE(tabText.endsWith("\t\r\n"));
    EXPECT_EQ(tabText.count("\r\n"), 2);
    EXPECT_FALSE(csvText.contains('\t'));
    EXPECT_TRUE(csvText.endsWith(",\r\n") || csvText.endsWith(";\r\n"));
    // --csv without a file path is a usage error.
    EXPECT_EQ(runCli({QStringLiteral("details"), QStringLiteral("--csv")}).exitCode, 1);
}
