/*
 * Runs the command-line "add" command in a temporary home and checks what ends up in the store
 * folder. diveIn writes a dive file with a fixed serial, dive number and date, so every call gives
 * the same file name while the depth and plain form vary its content. storeFiles lists the store,
 * hidden files included, so each test can check that nothing extra was written. The last test
 * calls OutsideDiveFile directly: a file that appears in the store after the check must not be
 * overwritten by the copy.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "OutsideDiveFile.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

// nrdlm-cli add: a dive file from elsewhere copied into the store, never over a stored dive.
namespace {

// Depths follow min(i, 39 - i), rising from 0 to 19 and back, so a depthCm of 25 peaks at 475 cm.
QString diveIn(const QString &folder, int depthCm, bool plain = false)
{
    X1LogBuilder log;
    log.gas({.n2 = 79}).diveNumber(7);
    for (int i = 0; i < 40; ++i)
        log.sample({.depthCm = depthCm * std::min(i, 39 - i)});
    QDir().mkpath(folder);
    return log.diveFile()
        .serial(QStringLiteral("00004711"))
        .diveNumber(7)
        .date(QDate(2024, 6, 1))
        .plain(plain)
        .writeTo(folder);
}

QStringList storeFiles(const TestHome &home)
{
    // Hidden entries are listed too, so a leftover temporary file would make the comparisons fail.
    return QDir(home.folders().storeFolder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(AddCli, CopiesOnceAndNeverReplaces)
{
    TestHome home;
    const QString mail = home.path() + QStringLiteral("/Mail/");
    const QString mailed = diveIn(mail, 25);
    const QString stored = home.storeFile(QFileInfo(mailed).fileName());

    // A first add prints "copied", a tab and the stored path, and the stored bytes match the
    // source.
    CliResult added = runCli({QStringLiteral("add"), mailed});
    ASSERT_EQ(added.exitCode, 0) << added.err.constData();
    EXPECT_EQ(QString::fromUtf8(added.out), QStringLiteral("copied\t") + stored + u'\n');
    EXPECT_EQ(TestFiles::read(stored), TestFiles::read(mailed));

    // The same bytes again, the stored file itself, or the same dive in the plain form the store seals
    // in the background: nothing to do.
    const QString plain = diveIn(home.path() + QStringLiteral("/Plain/"), 25, true);
    // The plain form's bytes differ from the mailed file, so the "stored" answer for it must come
    // from the dive itself, not from equal bytes.
    ASSERT_NE(TestFiles::read(plain), TestFiles::read(mailed));
    for (const QString &file : {mailed, stored, plain}) {
        added = runCli({QStringLiteral("add"), file});
        EXPECT_EQ(added.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(added.out), QStringLiteral("stored\t") + stored + u'\n');
    }
    EXPECT_EQ(storeFiles(home), QStringList{QFileInfo(stored).fileName()});

    // Another dive under that name is refused and the stored one kept.
    const QByteArray kept = TestFiles::read(stored);
    const QString other = diveIn(home.path() + QStringLiteral("/Other/"), 35);
    added = runCli({QStringLiteral("add"), other});
    // A different dive under the same name fails with exit code 3, and the stored file is left
    // unchanged.
    EXPECT_EQ(added.exitCode, 3);
    EXPECT_TRUE(added.err.contains("a different dive of that name is stored")) << added.err.constData();
    EXPECT_EQ(TestFiles::read(stored), kept);
    EXPECT_EQ(storeFiles(home), QStringList{QFileInfo(stored).fileName()});
}

TEST(AddCli, RefusesWhatIsNoDiveFile)
{
    TestHome home;
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Junk bytes, an empty file, and a real dive under another extension must all be refused.
    const Case cases[] = {
        {"garbage.nrdive", "not a dive"},
        {"empty.nrdive", QByteArray()},
        {"dive.txt", TestFiles::read(diveIn(home.path() + QStringLiteral("/Real/"), 20))},
    };
    for (const Case &c : cases) {
        const QString path = home.path() + QStringLiteral("/Mail/") + QLatin1String(c.name);
        ASSERT_TRUE(TestFiles::write(path, c.bytes));
        const CliResult added = runCli({QStringLiteral("add"), path});
        EXPECT_EQ(added.exitCode, 3) << c.name;
        EXPECT_TRUE(added.err.contains("cannot be added")) << c.name;
    }
    // A missing file also gives code 3, while a missing path argument gives code 1.
    EXPECT_EQ(runCli({QStringLiteral("add"), home.path() + QStringLiteral("/Mail/missing.nrdive")}).exitCode,
              3);
    EXPECT_EQ(runCli({QStringLiteral("add")}).exitCode, 1);
    EXPECT_TRUE(storeFiles(home).isEmpty());
}

TEST(OutsideDiveFile, CopyNeverReplacesADiveStoredMeanwhile)
{
    TestHome home;
    const QString mailed = diveIn(home.path() + QStringLiteral("/Mail/"), 25);
    const QString stored = home.storeFile(QFileInfo(mailed).fileName());
    // The check finds nothing stored, then a file appears at the target before the copy runs.
    ASSERT_EQ(OutsideDiveFile::check(mailed, home.folders().storeFolder).standing,
              OutsideDiveFile::Standing::NotStored);
    ASSERT_TRUE(TestFiles::write(stored, "stored meanwhile"));
    QString error;
    // The copy refuses and reports why instead of overwriting the file that appeared.
    EXPECT_FALSE(OutsideDiveFile::copyIntoStore(mailed, stored, &error));
    EXPECT_EQ(error, QStringLiteral("A dive of that name is already stored."));
    EXPECT_EQ(TestFiles::read(stored), QByteArray("stored meanwhile"));
    EXPECT_EQ(storeFiles(home), QStringList{QFileInfo(stored).fileName()});
}
