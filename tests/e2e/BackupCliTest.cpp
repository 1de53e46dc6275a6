/*
 * Drives nrdlm-cli's backup, restore and import-orvane commands end to end, each test in its own
 * TestHome. The first test backs up a renamed dive from one home and restores it into another. The
 * second builds a zip whose entry climbs out of the store, then truncates that archive so restore
 * fails. The third imports the same folder twice and expects one copy.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <zip.h>

TEST(BackupCli, BackupThenRestoreElsewhereBringsTheDivesAndTheirAliases)
{
    // The archive sits outside both homes, so it outlives the first home, whose scope ends before
    // the second is made.
    QTemporaryDir keep;
    const QString archive = keep.path() + QStringLiteral("/dives.zip");
    QString name;
    {
        // The inner block ends this home before the restore, so backup and restore run against
        // different homes.
        TestHome home;
        const QString path = DiveFileBuilder("log")
                                 .serial(QStringLiteral("4711"))
                                 .diveNumber(3)
                                 .writeTo(home.folders().storeFolder);
        name = QFileInfo(path).completeBaseName();
        // The rename gives the dive an alias, which is why the backup reports two files: the dive
        // and the alias record.
        ASSERT_EQ(runCli({QStringLiteral("rename"), name, QStringLiteral("Blue Hole")}).exitCode, 0);
        const CliResult backup = runCli({QStringLiteral("backup"), archive});
        ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
        EXPECT_EQ(
            lines(backup.out),
            QStringList{QStringLiteral("Backed up 2 files to %1").arg(QDir::toNativeSeparators(archive))});
    }
    TestHome other;
    const CliResult restore = runCli({QStringLiteral("restore"), archive});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    // Restore names each dive it brought back and counts only dives, so the alias file is not
    // counted, yet the later list still shows Blue Hole.
    EXPECT_EQ(lines(restore.out),
              (QStringList{QStringLiteral("restored\t") + name + QStringLiteral(".nrdive"),
                           QStringLiteral("Restored 1 dives")}));
    const CliResult listed = runCli({QStringLiteral("list")});
    EXPECT_TRUE(listed.out.contains("Blue Hole")) << listed.out.toStdString();
}

TEST(BackupCli, RestoreListsTheRefusedEntriesAndABrokenArchiveFails)
{
    TestHome home;
    const QString archive = home.path() + QStringLiteral("/evil.zip");
    int code = 0;
    // libzip writes the archive directly so that an entry name can hold a .. part.
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    static const char content[] = "evil";
    // With freep 0 libzip does not take ownership of the buffer and reads it only at zip_close, so
    // the data must outlive that call; here it is static.
    zip_file_add(zip, "../evil.nrdive", zip_source_buffer(zip, content, 4, 0), 0);
    ASSERT_EQ(zip_close(zip), 0);

    const CliResult restore = runCli({QStringLiteral("restore"), archive});
    // A refused entry is not a failure: the exit code stays 0 and the entry is printed with its
    // reason.
    EXPECT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    EXPECT_EQ(lines(restore.out), (QStringList{QStringLiteral("refused\t../evil.nrdive\trelative dots"),
                                               QStringLiteral("Restored 0 dives")}));
    // storeFolder ends with a slash, so this is the file one level above the store, where the
    // entry would have landed.
    EXPECT_FALSE(QFile::exists(home.folders().storeFolder + QStringLiteral("../evil.nrdive")));

    // Dropping the last 10 bytes cuts into the zip's end-of-central-directory record, so the
    // archive no longer opens and restore exits 2.
    ASSERT_TRUE(TestFiles::write(archive, TestFiles::read(archive).chopped(10)));
    const CliResult broken = runCli({QStringLiteral("restore"), archive});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.err.contains("nothing was restored")) << broken.err.toStdString();
}

TEST(BackupCli, ImportOrvaneTwiceCopiesOnce)
{
    TestHome home;
    // The trailing slash lets file names be appended directly.
    const QString orvane = home.path() + QStringLiteral("/orvane/");
    ASSERT_TRUE(TestFiles::write(orvane + QStringLiteral("00004711_001_12Mar2024.ovdive"),
                                 DiveFileBuilder("log").bytes()));
    const QStringList command{QStringLiteral("import-orvane"), QStringLiteral("--from=") + orvane};
    EXPECT_EQ(lines(runCli(command).out),
              QStringList{QStringLiteral("Imported 1 dives from Orvane dive log manager.")});
    // The second run finds the file already in the store and imports nothing; the stored copy
    // keeps the base name with the .nrdive suffix.
    EXPECT_EQ(lines(runCli(command).out),
              QStringList{QStringLiteral("Imported 0 dives from Orvane dive log manager.")});
    EXPECT_TRUE(QFile::exists(home.folders().storeFolder + QStringLiteral("00004711_001_12Mar2024.nrdive")));
}
