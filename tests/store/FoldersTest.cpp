/*
 * Tests Folders::setUp. It derives the program, data, store, documents, log, export and download
 * folders and the gas mix file paths from a set of base folders, and creates the folders it uses.
 * When a base cannot be created, the folders fall back to ones under the program folder, and as a
 * last resort to the program folder itself.
 */
#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Folders::Sources sourcesIn(const QTemporaryDir &dir)
{
    // Only the program folder exists beforehand. The other three bases are left for setUp to
    // create.
    QDir(dir.path()).mkpath(QStringLiteral("prog"));
    return {dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("appdata")),
            dir.filePath(QStringLiteral("docs")), dir.filePath(QStringLiteral("dl"))};
}

// A path below a regular file can never be created, not even by root.
QString unwritable(const QTemporaryDir &dir)
{
    // open creates an empty regular file, so "inside" names a directory beneath a file.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    blocker.open(QIODevice::WriteOnly);
    return blocker.fileName() + QStringLiteral("/inside");
}

} // namespace

TEST(Folders, NormalSetUpCreatesTheFolders)
{
    QTemporaryDir dir;
    const Folders f = Folders::setUp(sourcesIn(dir));
    // Every derived folder ends with a slash.
    EXPECT_EQ(f.programFolder, dir.filePath(QStringLiteral("prog/")));
    EXPECT_EQ(f.dataRoot, dir.filePath(QStringLiteral("appdata/Nereon/")));
    EXPECT_EQ(f.storeFolder, dir.filePath(QStringLiteral("appdata/Nereon/Divedata/")));
    EXPECT_EQ(f.documentsRoot, dir.filePath(QStringLiteral("docs/Nereon/")));
    EXPECT_EQ(f.logsFolder, dir.filePath(QStringLiteral("docs/Nereon/DiveLogs/")));
    EXPECT_EQ(f.exportFolder, f.documentsRoot);
    EXPECT_EQ(f.downloadFolder, dir.filePath(QStringLiteral("dl/")));
    EXPECT_EQ(f.gasMixesFile, f.storeFolder + QStringLiteral("gasmixes.dat"));
    EXPECT_EQ(f.gasSelectionFile, f.storeFolder + QStringLiteral("gasmixselect.dat"));
    for (const QString &path : {f.storeFolder, f.logsFolder, f.downloadFolder})
        EXPECT_TRUE(QDir(path).exists()) << path.toStdString();
}

TEST(Folders, FallBackToTheProgramFolder)
{
    QTemporaryDir dir;
    Folders::Sources s = sourcesIn(dir);
    s.appDataBase = unwritable(dir);
    s.documentsBase = unwritable(dir);
    s.downloadsBase = unwritable(dir);
    const Folders f = Folders::setUp(s);
    // With no usable bases, the store and logs sit under the program folder, the store spelled
    // DiveData here, and downloads fall back to the documents root.
    EXPECT_EQ(f.storeFolder, f.programFolder + QStringLiteral("DiveData/"));
    EXPECT_EQ(f.logsFolder, f.programFolder + QStringLiteral("DiveLogs/"));
    EXPECT_EQ(f.downloadFolder, f.documentsRoot);
    EXPECT_TRUE(QDir(f.storeFolder).exists());

    // No platform folders at all: the roots are the program folder itself.
    const Folders bare = Folders::setUp({s.programFolder, {}, {}, {}});
    EXPECT_EQ(bare.dataRoot, bare.programFolder);
    EXPECT_EQ(bare.storeFolder, bare.programFolder + QStringLiteral("Divedata/"));
    EXPECT_EQ(bare.downloadFolder, bare.programFolder);
}

TEST(Folders, LastResortIsTheProgramFolderItself)
{
    QTemporaryDir dir;
    Folders::Sources s = sourcesIn(dir);
    s.programFolder = unwritable(dir);
    s.appDataBase = unwritable(dir);
    s.documentsBase = unwritable(dir);
    const Folders f = Folders::setUp(s);
    // With nothing creatable, even the store and logs are the program folder itself.
    EXPECT_EQ(f.storeFolder, f.programFolder);
    EXPECT_EQ(f.logsFolder, f.programFolder);
}
