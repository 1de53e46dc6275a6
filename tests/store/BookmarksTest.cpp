/*
 * Checks the bookmark store. TBookMark records encode to fixed 68-byte little-endian blocks with
 * Windows-1252 text. The module keeps an in-memory list: AddBookmark appends to the file at once,
 * RemoveBookmark changes only the list, and SaveBookmarks writes back while keeping what another
 * writer changed meanwhile. MergeBookmarks folds in records from another file, and a store that
 * cannot be read is never rewritten. The fixture reloads before each test and deletes the file
 * after it, so tests share no state.
 */
#include "Bookmarks.h"

#include "AtomicFile.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Whole file bytes, or empty if the file cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// memcpy copies the four bytes without an unaligned read; qFromLittleEndian then gives the value
// on any host.
qint32 i32At(const QByteArray &b, int offset)
{
    qint32 v;
    std::memcpy(&v, b.constData() + offset, 4);
    return qFromLittleEndian(v);
}

// Sets file name, time and comment; other fields stay at TBookMark's defaults.
TBookMark mark(const char *file, int time, const char *comment = "c")
{
    TBookMark m;
    m.FileName = QString::fromLatin1(file);
    m.DiveTime = time;
    m.Comment = QString::fromLatin1(comment);
    return m;
}

class BookmarksTest : public ::testing::Test
{
protected:
    // The list is module state, so each test starts from what the file holds.
    void SetUp() override { ReloadBookmarks(); }
    void TearDown() override
    {
        // Deleting the file and reloading leaves an empty list for the next test.
        QFile::remove(BookmarkFilePath());
        ReloadBookmarks();
    }
    TestHome m_home;
};

} // namespace

TEST(TBookMark, FieldsSitAtTheirOffsets)
{
    TBookMark m;
    m.Location = 2;
    m.DiveTime = 1234;
    m.Comment = QStringLiteral("Turtle at the wreck, port side"); // 30 characters
    m.FileName = QStringLiteral("00012345_007_05-Jan-2015");
    const QByteArray b = m.encode();
    // Layout: location at 0, time at 4, comment length at 8 with 24 bytes from 9, file-name length
    // at 33 with 34 bytes from 34; unused bytes are zero.
    ASSERT_EQ(b.size(), 68);
    EXPECT_EQ(i32At(b, 0), 2);
    EXPECT_EQ(i32At(b, 4), 1234);
    // The 30-character comment is cut to the field's 24 bytes, and its length byte says 24.
    EXPECT_EQ(quint8(b[8]), 24);
    EXPECT_EQ(b.mid(9, 24), QByteArray("Turtle at the wreck, por"));
    EXPECT_EQ(quint8(b[33]), 24);
    EXPECT_EQ(b.mid(34, 24), QByteArray("00012345_007_05-Jan-2015"));
    EXPECT_EQ(b.mid(58), QByteArray(10, '\0'));

    // Decoding gives the cut comment, so the record is compared against that.
    m.Comment = m.Comment.left(24);
    EXPECT_EQ(TBookMark::decode(b), m);
}

TEST(TBookMark, WindowsTextAndOverlongLengthBytes)
{
    TBookMark m = mark("x", 1);
    m.Comment = QStringLiteral("Caf\u00e9 \u20ac");
    const QByteArray b = m.encode();
    // Windows-1252: e acute is 0xE9 and the euro sign 0x80.
    EXPECT_EQ(b.mid(9, 6), QByteArray("Caf\xE9 \x80"));
    EXPECT_EQ(TBookMark::decode(b).Comment, m.Comment);

    QByteArray hostile(68, 'q');
    // Length bytes of 250 exceed both fields; decode caps them at the field sizes, 24 and 34,
    // instead of reading past them.
    hostile[8] = char(250);
    hostile[33] = char(250);
    const TBookMark read = TBookMark::decode(hostile);
    EXPECT_EQ(read.Comment.size(), 24);
    EXPECT_EQ(read.FileName.size(), 34);
}

TEST_F(BookmarksTest, AddAppendsToTheFileInOrder)
{
    EXPECT_TRUE(Bookmarks().isEmpty());
    // The stored name loses the folder and the .nrdive suffix.
    ASSERT_TRUE(AddBookmark(60, 1, m_home.storeFile(QStringLiteral("00012345_007_05-Jan-2015.nrdive")),
                            QStringLiteral("first")));
    // A name from another folder ending in .nrdive.bak, with 40 n's; it comes back as 32 n's.
    ASSERT_TRUE(AddBookmark(120, 3,
                            QStringLiteral("/elsewhere/") + QString(40, u'n') + QStringLiteral(".nrdive.bak"),
                            QStringLiteral("second")));
    const QByteArray file = fileBytes(BookmarkFilePath());
    // Two records of 68 bytes.
    ASSERT_EQ(file.size(), 136);
    const QList<TBookMark> list = Bookmarks();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].FileName, QStringLiteral("00012345_007_05-Jan-2015"));
    EXPECT_EQ(list[0].DiveTime, 60);
    EXPECT_EQ(list[0].Location, 1);
    EXPECT_EQ(list[1].FileName, QString(32, u'n'));
    EXPECT_EQ(list[1].Comment, QStringLiteral("second"));
}

TEST_F(BookmarksTest, SameBookmarkAddedTwiceThenMergedLeavesOne)
{
    const QString dive = m_home.storeFile(QStringLiteral("00012345_007_05-Jan-2015.nrdive"));
    AddBookmark(60, 0, dive, QStringLiteral("shark"));
    AddBookmark(60, 0, dive, QStringLiteral("shark"));
    AddBookmark(90, 0, dive, QStringLiteral("other"));
    // Adding does not look for duplicates, so all three stay.
    ASSERT_EQ(Bookmarks().size(), 3);

    const QString backup = m_home.path() + QStringLiteral("/backup.dat");
    // The backup holds the 60 s bookmark of the same dive with a new comment, plus a bookmark for
    // another dive.
    ASSERT_TRUE(AtomicFile::write(backup, mark("00012345_007_05-Jan-2015", 60, "shark!").encode() +
                                              mark("00099999_001_01-Feb-2016", 5).encode()));
    // Entries with the same file and time as a backup record give way to it: both 60 s duplicates
    // go, the backup's "shark!" follows the 90 s entry, and the other dive's record ends the list.
    ASSERT_TRUE(MergeBookmarks(backup));
    const QList<TBookMark> list = Bookmarks();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].DiveTime, 90);
    EXPECT_EQ(list[1].Comment, QStringLiteral("shark!"));
    EXPECT_EQ(list[2].FileName, QStringLiteral("00099999_001_01-Feb-2016"));
    // Merging wrote the file, which now holds exactly these three records.
    EXPECT_EQ(fileBytes(BookmarkFilePath()).size(), 3 * 68);

    // A missing merge source counts as success and changes nothing.
    EXPECT_TRUE(MergeBookmarks(m_home.path() + QStringLiteral("/missing.dat")));
    EXPECT_EQ(Bookmarks().size(), 3);
}

TEST_F(BookmarksTest, SavingAnEmptyListDeletesTheFile)
{
    AddBookmark(60, 0, QStringLiteral("a_b_c.nrdive"), QStringLiteral("x"));
    ASSERT_TRUE(QFile::exists(BookmarkFilePath()));
    // The comment differs from the stored one; removal still matches.
    RemoveBookmark(mark("a_b_c", 60, "any comment"));
    EXPECT_TRUE(Bookmarks().isEmpty());
    EXPECT_TRUE(QFile::exists(BookmarkFilePath())); // removing touches the list only
    ASSERT_TRUE(SaveBookmarks());
    // Saving an empty list deletes the file instead of writing zero bytes.
    EXPECT_FALSE(QFile::exists(BookmarkFilePath()));
    ReloadBookmarks();
    EXPECT_TRUE(Bookmarks().isEmpty());
}

TEST_F(BookmarksTest, SavingKeepsWhatAnotherWriterChangedMeanwhile)
{
    ASSERT_TRUE(AddBookmark(60, 0, QStringLiteral("a.nrdive"), QStringLiteral("x")));
    ASSERT_TRUE(AddBookmark(70, 0, QStringLiteral("a.nrdive"), QStringLiteral("y")));
    // The first record's bytes only.
    const QByteArray first = fileBytes(BookmarkFilePath()).left(TBookMark::kSize);
    // Another program removes the second bookmark and adds one of its own.
    const QByteArray theirs = mark("b", 5, "theirs").encode();
    // The file is replaced behind the module: first record kept, second gone, one foreign record
    // added.
    ASSERT_TRUE(AtomicFile::write(BookmarkFilePath(), first + theirs));

    RemoveBookmark(mark("a", 60));
    ASSERT_TRUE(SaveBookmarks());
    // The save applies this session's removal to the file as it is now, so the other writer's
    // record stays and its deletion of the 70 s record is not undone.
    EXPECT_EQ(fileBytes(BookmarkFilePath()), theirs);
    ASSERT_EQ(Bookmarks().size(), 1);
    EXPECT_EQ(Bookmarks()[0].Comment, QStringLiteral("theirs"));
}

TEST_F(BookmarksTest, RemoveMatchesFileAndTimeOnly)
{
    AddBookmark(60, 0, QStringLiteral("a.nrdive"), QStringLiteral("x"));
    AddBookmark(61, 0, QStringLiteral("a.nrdive"), QStringLiteral("x"));
    AddBookmark(60, 2, QStringLiteral("b.nrdive"), QStringLiteral("x"));
    // Only a.nrdive at 60 goes; the 61 s entry of the same file and the 60 s entry of b stay.
    RemoveBookmark(mark("a", 60));
    const QList<TBookMark> list = Bookmarks();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].DiveTime, 61);
    EXPECT_EQ(list[1].FileName, QStringLiteral("b"));
}

TEST_F(BookmarksTest, CutOffFileKeepsItsWholeRecordsAndStaysAligned)
{
    // One whole record followed by 30 stray bytes, as a cut-off write would leave.
    ASSERT_TRUE(AtomicFile::write(BookmarkFilePath(), mark("a", 1).encode() + QByteArray(30, 'x')));
    ReloadBookmarks();
    ASSERT_EQ(Bookmarks().size(), 1);
    AddBookmark(2, 0, QStringLiteral("b.nrdive"), QStringLiteral("y"));
    // The stray tail is dropped so the new record starts at 68: two records, 136 bytes.
    EXPECT_EQ(fileBytes(BookmarkFilePath()).size(), 136);
    ASSERT_EQ(Bookmarks().size(), 2);
    EXPECT_EQ(Bookmarks()[1].FileName, QStringLiteral("b"));
}

TEST_F(BookmarksTest, AStoreThatCannotBeReadIsNeverRewritten)
{
    const QByteArray stored = mark("a", 1).encode() + mark("b", 2).encode();
    ASSERT_TRUE(AtomicFile::write(BookmarkFilePath(), stored));
    const QString backup = m_home.path() + QStringLiteral("/backup.dat");
    ASSERT_TRUE(AtomicFile::write(backup, mark("c", 3).encode()));
    {
        TestFiles::UnreadableFile unreadable(BookmarkFilePath());
        QString error;
        // Reload fails, leaves the list empty and reports why.
        EXPECT_FALSE(ReloadBookmarks(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
        EXPECT_TRUE(Bookmarks().isEmpty());

        // Each change that would rewrite the file is refused with the reason.
        const std::function<bool(QString *)> changes[] = {
            [](QString *e) { return AddBookmark(5, 0, QStringLiteral("d.nrdive"), QStringLiteral("x"), e); },
            [](QString *e) { return SaveBookmarks(e); }, // the empty list would delete the file
            [&](QString *e) { return MergeBookmarks(backup, e); },
        };
        for (const auto &change : changes) {
            error.clear();
            EXPECT_FALSE(change(&error));
            EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
        }
    }
    // None of the refused changes touched the file.
    EXPECT_EQ(fileBytes(BookmarkFilePath()), stored);
    // Once readable again, both records come back.
    ASSERT_TRUE(ReloadBookmarks());
    EXPECT_EQ(Bookmarks().size(), 2);
}

TEST_F(BookmarksTest, AFolderInPlaceOfTheFileIsAnError)
{
    // A directory at the file's path.
    ASSERT_TRUE(QDir().mkpath(BookmarkFilePath()));
    QList<TBookMark> list;
    QString error;
    EXPECT_FALSE(ReadBookmarkFile(BookmarkFilePath(), list, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("folder"))) << error.toStdString();
    EXPECT_FALSE(ReloadBookmarks());
    EXPECT_FALSE(SaveBookmarks());
    // Neither the failed reload nor the failed save may remove the directory.
    EXPECT_TRUE(QFileInfo(BookmarkFilePath()).isDir());
    // TearDown's QFile::remove does not delete a directory, so it is removed here.
    ASSERT_TRUE(QDir(BookmarkFilePath()).removeRecursively());
}
