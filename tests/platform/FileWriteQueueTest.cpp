#include "FileWriteQueue.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// With room for less than two files, every file still arrives whole, in the order given, and a file
// larger than the room goes once nothing else waits.
TEST(FileWriteQueue, WritesEveryFileInOrderWithLittleRoom)
{
    QTemporaryDir folder;
    FileWriteQueue queue(100);
    QStringList paths;
    for (int n = 0; n < 50; ++n) {
        paths << folder.filePath(QStringLiteral("f%1").arg(n));
        queue.write(paths.last(), QByteArray(n % 7 == 0 ? 1000 : 60, char('a' + n % 26)));
    }
    const std::vector<FileWriteQueue::Result> results = queue.finish();
    ASSERT_EQ(results.size(), 50u);
    for (int n = 0; n < 50; ++n) {
        EXPECT_EQ(results[std::size_t(n)].path, paths[n]);
        EXPECT_TRUE(results[std::size_t(n)].error.isEmpty());
        EXPECT_EQ(TestFiles::read(paths[n]), QByteArray(n % 7 == 0 ? 1000 : 60, char('a' + n % 26)));
    }
}

TEST(FileWriteQueue, ReportsAFileThatCannotBeWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    FileWriteQueue queue;
    queue.write(folder.filePath(QStringLiteral("taken")), "x");
    queue.write(folder.filePath(QStringLiteral("free")), "y");
    const std::vector<FileWriteQueue::Result> results = queue.finish();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].error.isEmpty());
    EXPECT_TRUE(results[1].error.isEmpty());
    EXPECT_EQ(TestFiles::read(folder.filePath(QStringLiteral("free"))), "y");
}

// A file given in pieces between whole files appears whole at its commit; one never committed, or
// one that cannot be written, leaves nothing behind.
TEST(FileWriteQueue, FilesInPiecesAppearWholeAtTheirCommit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    {
        FileWriteQueue queue(10);
        const FileWriteQueue::Stream document = queue.begin(folder.filePath(QStringLiteral("doc")));
        const FileWriteQueue::Stream dropped = queue.begin(folder.filePath(QStringLiteral("dropped")));
        const FileWriteQueue::Stream refused = queue.begin(folder.filePath(QStringLiteral("taken")));
        queue.append(document, "head,");
        queue.write(folder.filePath(QStringLiteral("a.csv")), "a");
        queue.append(dropped, "never");
        queue.append(refused, "x");
        queue.append(document, "dive,");
        queue.append(document, "end");
        queue.commit(refused);
        queue.commit(document);
        const std::vector<FileWriteQueue::Result> results = queue.finish();
        ASSERT_EQ(results.size(), 3u);
        EXPECT_EQ(results[0].path, folder.filePath(QStringLiteral("a.csv")));
        EXPECT_EQ(results[1].path, folder.filePath(QStringLiteral("taken")));
        EXPECT_FALSE(results[1].error.isEmpty());
        EXPECT_EQ(results[2].path, folder.filePath(QStringLiteral("doc")));
        EXPECT_TRUE(results[2].error.isEmpty());
        EXPECT_EQ(TestFiles::read(folder.filePath(QStringLiteral("doc"))), "head,dive,end");
    }
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        QStringList({QStringLiteral("a.csv"), QStringLiteral("doc"), QStringLiteral("taken")}));
}
