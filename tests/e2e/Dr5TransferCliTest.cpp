/*
 * Runs nrdlm-cli transfer dr5 against volume folders. One is made by the NRDLM_DR5VOL_PATH tool in
 * demo mode, one is empty, one holds only the data folder, and one is built with Dr5VolumeBuilder
 * and has a device record that fails its checks. sessionLines drops the progress lines, so the
 * session messages that remain can be compared by position.
 */
#include "CliRunner.h"

#include "DiveLoader.h"
#include "Dr5VolumeBuilder.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList sessionLines(const QByteArray &out)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        // Progress lines are removed so the remaining positions do not depend on how often
        // progress is reported.
        if (!line.startsWith(QLatin1String("progress ")))
            lines.append(line);
    }
    return lines;
}

TEST(Dr5TransferCli, DemoVolumeBringsItsDivesIntoTheStore)
{
    TestHome home;
    QTemporaryDir volume;
    QProcess maker;
    // The demo volume comes from a separate helper program; its failure stops the test before the
    // transfer is tried.
    maker.start(QStringLiteral(NRDLM_DR5VOL_PATH), {QStringLiteral("--demo"), volume.path()});
    ASSERT_TRUE(maker.waitForFinished(60000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();

    const CliResult result = runCli(
        {QStringLiteral("transfer"), QStringLiteral("dr5"), QStringLiteral("--volume=") + volume.path()});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    const QStringList lines = sessionLines(result.out);
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("Checking for DR5/X file Volume"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Log data files located."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Connection to DR5 closed.")));
    // After "New dives: 5" the session prints one line per new dive: its index, a tab and its base
    // name.
    const qsizetype newDives = lines.indexOf(QStringLiteral("New dives: 5"));
    ASSERT_GE(newDives, 0);
    ASSERT_GT(lines.size(), newDives + 5);

    // The stored files are sorted by name, and each must load and reach deeper than 15 m.
    const QStringList dives =
        QDir(home.folders().storeFolder).entryList({QStringLiteral("*.nrdive")}, QDir::Files, QDir::Name);
    ASSERT_EQ(dives.size(), 5);
    for (const QString &dive : dives) {
        DiveLoadResult loaded;
        ASSERT_TRUE(LoadDiveRecord(home.storeFile(dive), loaded)) << dive.toStdString();
        EXPECT_GT(loaded.dive.Info.MaxDepth, 15.0f) << dive.toStdString();
        // The dive at name position i must be listed at newDives+1+i as i+1 and its name less the
        // 7 characters of .nrdive, so the session lists dives in name order.
        EXPECT_EQ(lines.at(newDives + 1 + dives.indexOf(dive)),
                  QStringLiteral("%1\t%2").arg(dives.indexOf(dive) + 1).arg(dive.chopped(7)));
    }
    // What the window keeps of the session: the demo's bookmarks and the configuration record.
    EXPECT_TRUE(QFileInfo::exists(home.storeFile(QStringLiteral("LastConfig.dr5"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Bookmarks imported: 5"))) << result.out.toStdString();
}

TEST(Dr5TransferCli, MissingVolumeOrDataFilesFail)
{
    TestHome home;
    QTemporaryDir empty;
    CliResult result = runCli(
        {QStringLiteral("transfer"), QStringLiteral("dr5"), QStringLiteral("--volume=") + empty.path()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("DR5/X Volume not found")) << result.err.toStdString();

    // With .system/data present the volume is found, so the failure moves on to the missing data
    // files.
    ASSERT_TRUE(QDir().mkpath(empty.path() + QStringLiteral("/.system/data")));
    result = runCli(
        {QStringLiteral("transfer"), QStringLiteral("dr5"), QStringLiteral("--volume=") + empty.path()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("DR5/X Dive log data files not found.")) << result.err.toStdString();

    // A volume whose device record fails its checks: the session's error line and a failure exit.
    Dr5VolumeBuilder builder;
    builder.device(123456, "0107", 3, 0x1234);
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 20));
    ASSERT_TRUE(builder.build().write(empty.path(), Dr5KeySet::defaults()));
    result = runCli(
        {QStringLiteral("transfer"), QStringLiteral("dr5"), QStringLiteral("--volume=") + empty.path()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(sessionLines(result.out)
                    .contains(QStringLiteral("ERROR:  File format fails checks, cannot proceed.")));
    // A session that fails its checks stores no dives.
    EXPECT_TRUE(QDir(home.folders().storeFolder).entryList({QStringLiteral("*.nrdive")}).isEmpty());
}

} // namespace
