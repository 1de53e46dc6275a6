/*
 * Tests backing up the store folder into a zip archive, restoring from one, and copying dives from
 * the folder OrvaneImport derives from the store path. StoreBackup adds store files as flat
 * entries, leaves out the cache and PDE files, and reports progress. StoreRestore checks each
 * entry's name, type and size, stages accepted entries in a .restore- folder, and moves them into
 * the store. It then records the dives in the PDE and serial-map files and reports what it
 * restored, what it refused and why, and any failure. The fixture reloads bookmarks around each
 * test so none carry over.
 */
#include "AliasScheme.h"
#include "AtomicFile.h"
#include "Bookmarks.h"
#include "OrvaneImport.h"
#include "PdeData.h"
#include "SerialMap.h"
#include "StoreBackup.h"
#include "StoreRestore.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

const QString kDiveA = QStringLiteral("00004711_001_12Mar2024.nrdive");
const QString kDiveB = QStringLiteral("00004711_002_13Mar2024.nrdive");

// Every file under a folder with its bytes, names relative to the folder.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are included, so staging folders and temporary archives show up.
    // Lock files are left out of the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!TestFiles::isLockFile(path))
            files.insert(QDir(folder).relativeFilePath(path), TestFiles::read(path));
    }
    return files;
}

QStringList storeEntries(const QString &store)
{
    // Folders are listed too, so a leftover staging folder or a folder in the way shows in the
    // comparison.
    QStringList names = QDir(store).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    names.removeIf(TestFiles::isLockFile);
    return names;
}

QStringList entryNames(const QString &archive)
{
    QStringList names;
    int code = 0;
    // An archive libzip cannot open yields one marker name rather than an empty list, so it never
    // passes for an empty archive.
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return {QStringLiteral("<unreadable>")};
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    zip_discard(zip);
    return names;
}

// An archive of named entries written as given, for archives the program itself never writes.
struct RawEntry
{
    QString name;
    QByteArray content;
    bool symbolicLink = false;
};

// Builds archives with libzip directly, so entries the program would never write (paths, drive
// letters, links, oversized data) can be put in.
void writeRawArchive(const QString &path, const QList<RawEntry> &entries)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const RawEntry &entry : entries) {
        // The entries' buffers live until zip_close, which reads them.
        zip_source_t *source =
            zip_source_buffer(zip, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.toUtf8().constData(), source, 0);
        ASSERT_GE(index, 0) << entry.name.toStdString();
        if (entry.symbolicLink)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

class StoreArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { ReloadBookmarks(); }
    // Deleting the bookmark file and reloading leaves the next test with no bookmarks.
    void TearDown() override
    {
        QFile::remove(BookmarkFilePath());
        ReloadBookmarks();
    }
    // Paths below are built as store() + name, which relies on storeFolder ending in a separator.
    QString store() const { return m_home.folders().storeFolder; }
    QString archive() const { return m_home.path() + QStringLiteral("/backup.zip"); }
    void addDive(const QString &name, const QByteArray &bytes = "dive")
    {
        ASSERT_TRUE(TestFiles::write(store() + name, bytes));
    }

    TestHome m_home;
};

} // namespace

TEST_F(StoreArchiveTest, BackupOfAnEmptyStoreIsAnEmptyArchive)
{
    // files counts the entries written; an empty store still yields a valid archive with none.
    const StoreBackup::Result result = StoreBackup::Backup(archive());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.files, 0);
    EXPECT_TRUE(entryNames(archive()).isEmpty());
    // And it restores as nothing.
    const StoreRestore::Result restored = StoreRestore::Restore(archive());
    EXPECT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_TRUE(restored.restored.isEmpty());
}

TEST_F(StoreArchiveTest, BackupAddsTheStoreFilesInOrderWithoutFolders)
{
    addDive(kDiveB);
    addDive(kDiveA);
    // Notes, the checklist, the bookmark file, a calibration file and the serial map are backed up
    // along with the dives.
    ASSERT_TRUE(TestFiles::write(store() + QStringLiteral("CheckList.txt"), "list"));
    ASSERT_TRUE(TestFiles::write(store() + QStringLiteral("00004711_1.txt"), "notes"));
    ASSERT_TRUE(AddBookmark(100, 1, store() + kDiveA, QStringLiteral("wreck")));
    ASSERT_TRUE(TestFiles::write(store() + QStringLiteral("4711_45000_o.calib"), QByteArray(511, 'o')));
    ASSERT_TRUE(SerialMap::RegisterDeviceSerial(QStringLiteral("00004711")));
    // Files the backup leaves out.
    ASSERT_TRUE(TestFiles::write(store() + QStringLiteral("divesmry.dat"), "cache"));
    ASSERT_TRUE(TestFiles::write(store() + QStringLiteral("PDE_data.ini"), "[Details]\r\n"));

    QList<int> progress;
    const StoreBackup::Result result = StoreBackup::Backup(archive(), [&](int p) { progress << p; });
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Entries come in this fixed order: dives, text files, bookmarks, calibration files, then the
    // serial map. No folder entries appear, and the cache and PDE files are absent.
    EXPECT_EQ(entryNames(archive()),
              (QStringList{kDiveA, kDiveB, QStringLiteral("00004711_1.txt"), QStringLiteral("CheckList.txt"),
                           QStringLiteral("Bookmarks.dat"), QStringLiteral("4711_45000_o.calib"),
                           QStringLiteral("sn_map.ini")}));
    // Progress starts at 25 and never goes back before reaching 100.
    EXPECT_EQ(progress.first(), 25);
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(StoreArchiveTest, BackupIntoAnArchiveThereKeepsItsOtherEntriesAndItsPermissions)
{
    // The existing archive's entry named like a store file is replaced and the other entry kept;
    // the owner-only permissions survive the rewrite.
    writeRawArchive(archive(), {{QStringLiteral("other.txt"), "kept"}, {kDiveA, "older"}});
    ASSERT_TRUE(QFile::setPermissions(archive(), QFile::ReadOwner | QFile::WriteOwner));
    const QFile::Permissions permissions = QFile::permissions(archive());
    addDive(kDiveA, "newer");
    const StoreBackup::Result result = StoreBackup::Backup(archive());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(entryNames(archive()), (QStringList{QStringLiteral("other.txt"), kDiveA}));
    EXPECT_EQ(QFile::permissions(archive()), permissions);
    ASSERT_TRUE(QFile::remove(store() + kDiveA));
    ASSERT_TRUE(StoreRestore::Restore(archive()).ok);
    EXPECT_EQ(TestFiles::read(store() + kDiveA), "newer");
    // No temporary file named after the archive is left next to it.
    EXPECT_EQ(QDir(m_home.path()).entryList({QStringLiteral("backup.zip.*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(StoreArchiveTest, RestoreOverTheSameDivesReplacesThemAndKeepsOneCopyOfEachBookmark)
{
    addDive(kDiveA, "archived");
    ASSERT_TRUE(AddBookmark(100, 1, store() + kDiveA, QStringLiteral("wreck")));
    ASSERT_TRUE(StoreBackup::Backup(archive()).ok);
    // The dive changes after the backup, so restoring must bring back the archived bytes.
    addDive(kDiveA, "changed since");

    const StoreRestore::Result result = StoreRestore::Restore(archive());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.restored, QStringList{kDiveA});
    EXPECT_TRUE(result.refused.isEmpty());
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(u'\n').toStdString();
    EXPECT_EQ(TestFiles::read(store() + kDiveA), QByteArray("archived"));
    QList<TBookMark> marks;
    ASSERT_TRUE(ReadBookmarkFile(BookmarkFilePath(), marks));
    // The archived bookmark equals the one already present, and only one copy remains.
    EXPECT_EQ(marks.size(), 1);
    // Nothing of the private folder stays behind.
    EXPECT_EQ(QDir(store()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(StoreArchiveTest, RestoredDivesWithoutAStateAreNotToBeSubmitted)
{
    addDive(kDiveA);
    addDive(kDiveB);
    ASSERT_TRUE(StoreBackup::Backup(archive()).ok);
    // Only dive 001 has a state when the restore runs. It keeps survey start, while 002, with no
    // section, comes back as do-not-submit.
    ASSERT_TRUE(PdeData::SetDiveState(QStringLiteral("00004711_001"), ssSurveyStart));

    ASSERT_TRUE(StoreRestore::Restore(archive()).ok);
    const PdeData::DiveStates states = PdeData::ReadAllStates();
    EXPECT_EQ(states.keys, (QStringList{QStringLiteral("00004711_001"), QStringLiteral("00004711_002")}));
    EXPECT_EQ(states.states, (QList<int>{ssSurveyStart, ssDoNotSubmit}));
}

TEST_F(StoreArchiveTest, RestoreBringsTheAliasesOfAnotherComputer)
{
    // chopped(7) drops ".nrdive", leaving the name the alias map uses.
    const QString name = kDiveA.chopped(7);
    const QString otherMap = m_home.path() + QStringLiteral("/other_sn_map.ini");
    ASSERT_TRUE(TestFiles::write(otherMap, "[DEVICE_SN_MAP]\r\na=00004711\r\n[FILENAME_ALIAS]\r\n" +
                                               name.toLatin1() + "=Blue Hole\r\n"));
    // The archive's sn_map.ini comes from another computer. Its alias reaches the local map, and
    // no temporary copy of it remains in the store.
    writeRawArchive(archive(), {{kDiveA, "dive"}, {QStringLiteral("sn_map.ini"), TestFiles::read(otherMap)}});

    const StoreRestore::Result result = StoreRestore::Restore(archive());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(AliasScheme::Alias(SerialMap::filePath(), name), QStringLiteral("Blue Hole"));
    EXPECT_FALSE(QFile::exists(store() + QStringLiteral("sn_map.ini.tmp")));
}

TEST_F(StoreArchiveTest, HostileEntriesAreRefusedAndNothingLandsOutsideTheStore)
{
    addDive(kDiveB, "kept");
    const QString outside = m_home.path() + QStringLiteral("/absolute.nrdive");
    writeRawArchive(archive(), {
                                   {QStringLiteral("../evil.nrdive"), "evil"},
                                   {QStringLiteral("../../evil.txt"), "evil"},
                                   {outside, "evil"},
                                   {QStringLiteral("C:\\evil.nrdive"), "evil"},
                                   {QStringLiteral("sub/inner.nrdive"), "evil"},
                                   {QStringLiteral("sub\\inner.txt"), "evil"},
                                   {QStringLiteral("link.nrdive"), "/etc/passwd", true},
                                   {QStringLiteral("divesmry.dat"), "cache"},
                                   {QStringLiteral("PDE_data.ini"), "[x]"},
                                   {kDiveA, "good"},
                               });
    // The home is captured before the restore, to prove afterwards that nothing outside the store
    // changed.
    const QMap<QString, QByteArray> homeBefore = snapshot(m_home.path());

    const StoreRestore::Result result = StoreRestore::Restore(archive());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.restored, QStringList{kDiveA});
    QMap<QString, QString> reasons;
    for (const StoreRestore::Refusal &refusal : result.refused)
        reasons.insert(refusal.entry, refusal.reason);
    EXPECT_EQ(reasons.value(QStringLiteral("../evil.nrdive")), QStringLiteral("relative dots"));
    EXPECT_EQ(reasons.value(QStringLiteral("../../evil.txt")), QStringLiteral("relative dots"));
    EXPECT_EQ(reasons.value(QStringLiteral("C:\\evil.nrdive")), QStringLiteral("absolute name"));
    EXPECT_EQ(reasons.value(QStringLiteral("sub/inner.nrdive")), QStringLiteral("folder part"));
    EXPECT_EQ(reasons.value(QStringLiteral("sub\\inner.txt")), QStringLiteral("folder part"));
    EXPECT_EQ(reasons.value(QStringLiteral("link.nrdive")), QStringLiteral("symbolic link"));
    EXPECT_EQ(reasons.value(QStringLiteral("divesmry.dat")), QStringLiteral("not a store file"));
    EXPECT_EQ(reasons.value(QStringLiteral("PDE_data.ini")), QStringLiteral("not a store file"));
    // Nine refusals in all; the absolute path outside the home is among them, though its reason is
    // not checked.
    EXPECT_EQ(result.refused.size(), 9);

    // Outside the store: nothing new. Inside: the good dive and what restoring it records, no more.
    const QMap<QString, QByteArray> homeAfter = snapshot(m_home.path());
    const QString storePrefix = QDir(m_home.path()).relativeFilePath(store());
    for (auto it = homeAfter.cbegin(); it != homeAfter.cend(); ++it) {
        if (!it.key().startsWith(storePrefix)) {
            // A file that is new outside the store is compared against "<new>" and fails; a
            // changed one fails on its bytes.
            EXPECT_EQ(homeBefore.value(it.key(), "<new>"), it.value()) << it.key().toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(outside));
    // PDE_data.ini and sn_map.ini appear because the good dive was recorded.
    EXPECT_EQ(storeEntries(store()),
              (QStringList{kDiveA, kDiveB, QStringLiteral("PDE_data.ini"), QStringLiteral("sn_map.ini")}));
    EXPECT_EQ(TestFiles::read(store() + kDiveB), QByteArray("kept"));
}

TEST_F(StoreArchiveTest, ABrokenArchiveChangesNothing)
{
    // Bytes that do not compress, so the entries' data sit where they are counted.
    QByteArray noise(5000, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 3) * 104729) >> 5);
    addDive(kDiveA, noise);
    addDive(kDiveB, noise);
    ASSERT_TRUE(AddBookmark(100, 1, store() + kDiveA, QStringLiteral("wreck")));
    ASSERT_TRUE(StoreBackup::Backup(archive()).ok);
    const QByteArray whole = TestFiles::read(archive());
    addDive(kDiveA, "changed since");
    QFile::remove(store() + kDiveB);

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    QByteArray badCrc = whole;
    badCrc[1000] = char(badCrc[1000] ^ 0x55); // inside the first entry's data
    // Each case damages the archive differently, from a cut-off end to bytes that are no archive
    // at all.
    const Case cases[] = {
        {"truncated central directory", whole.left(whole.size() - 30)},
        {"truncated in the middle", whole.left(whole.size() / 2)},
        {"corrupted entry data", badCrc},
        {"not an archive", QByteArray("PK not really")},
        {"empty file", QByteArray()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(TestFiles::write(archive(), c.bytes));
        const QMap<QString, QByteArray> start = snapshot(m_home.path());
        const StoreRestore::Result result = StoreRestore::Restore(archive());
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
        EXPECT_TRUE(result.restored.isEmpty()) << c.what;
        // The whole home is compared, so a staged file or temporary file left behind fails the
        // case.
        EXPECT_EQ(snapshot(m_home.path()), start) << c.what;
    }
    // The changes made after the backup survive every failed restore.
    EXPECT_EQ(TestFiles::read(store() + kDiveA), QByteArray("changed since"));
    EXPECT_FALSE(QFile::exists(store() + kDiveB));
}

TEST(OrvaneImport, TheProductWordIsReplacedWhateverItsCase)
{
    // Only the first occurrence of the word, in any case, is replaced by the capitalised name. A
    // path without the word gives an empty string.
    EXPECT_EQ(OrvaneImport::OrvaneStoreFolder(QStringLiteral("/home/a/.local/share/Nereon/Divedata/")),
              QStringLiteral("/home/a/.local/share/Orvane/Divedata/"));
    EXPECT_EQ(OrvaneImport::OrvaneStoreFolder(QStringLiteral("/data/nereon/nereon/")),
              QStringLiteral("/data/Orvane/nereon/"));
    EXPECT_EQ(OrvaneImport::OrvaneStoreFolder(QStringLiteral("/data/NEREON-logs/")),
              QStringLiteral("/data/Orvane-logs/"));
    EXPECT_EQ(OrvaneImport::OrvaneStoreFolder(QStringLiteral("/data/dives/")), QString());
}

TEST_F(StoreArchiveTest, CopyFromOrvaneNeverReplacesAndImportsNothingTheSecondTime)
{
    // The source folder is derived from the store path.
    const QString orvane = OrvaneImport::OrvaneStoreFolder(store());
    ASSERT_FALSE(orvane.isEmpty());
    ASSERT_TRUE(QDir().mkpath(orvane));
    // Source dives use the .ovdive extension and arrive in the store under .nrdive names.
    ASSERT_TRUE(TestFiles::write(orvane + kDiveA.chopped(7) + QStringLiteral(".ovdive"), "from orvane"));
    ASSERT_TRUE(TestFiles::write(orvane + kDiveB.chopped(7) + QStringLiteral(".ovdive"), "from orvane"));
    ASSERT_TRUE(TestFiles::write(orvane + QStringLiteral("00004711_1.txt"), "orvane notes"));
    ASSERT_TRUE(TestFiles::write(orvane + QStringLiteral("sn_map.ini"),
                                 "[FILENAME_ALIAS]\r\n" + kDiveB.chopped(7).toLatin1() + "=Reef\r\n"));
    addDive(kDiveA, "ours");
    ASSERT_TRUE(TestFiles::write(store() + QStringLiteral("00004711_1.txt"), "our notes"));

    QList<std::pair<int, int>> progress;
    // One call, (1, 2), arrives: there are two dives in the source and only one of them is copied.
    const OrvaneImport::Result first = OrvaneImport::Import(orvane, [&](int done, int total) {
        progress.append({done, total});
    });
    EXPECT_EQ(first.copied, 1);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(first.warnings.isEmpty()) << first.warnings.toStdString();
    // Existing files, dives or notes, are never overwritten, while the source map's alias is
    // merged.
    EXPECT_EQ(TestFiles::read(store() + kDiveA), QByteArray("ours"));
    EXPECT_EQ(TestFiles::read(store() + kDiveB), QByteArray("from orvane"));
    EXPECT_EQ(TestFiles::read(store() + QStringLiteral("00004711_1.txt")), QByteArray("our notes"));
    EXPECT_EQ(AliasScheme::Alias(SerialMap::filePath(), kDiveB.chopped(7)), QStringLiteral("Reef"));

    // A second import finds every dive already present and copies none.
    EXPECT_EQ(OrvaneImport::Import(orvane).copied, 0);
}

TEST_F(StoreArchiveTest, EntriesLargerThanAnyFileOfTheirKindAreRefusedUnextracted)
{
    // A few hundred kilobytes of archive that would put 40 MB into the store.
    const QByteArray huge(40 * 1024 * 1024, '\0');
    writeRawArchive(archive(), {
                                   {kDiveA, huge},
                                   {QStringLiteral("Bookmarks.dat"), huge},
                                   {QStringLiteral("00004711_003_14Mar2024.txt"), huge},
                                   {kDiveB, "good"},
                               });
    // Zeros compress so well that the archive stays small, so only the entries' declared sizes can
    // reveal them.
    ASSERT_LT(QFileInfo(archive()).size(), 1024 * 1024);
    const StoreRestore::Result result = StoreRestore::Restore(archive());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Dive, bookmark and notes entries are each refused on their own kind's limit, all below 40
    // MB.
    EXPECT_EQ(result.restored, QStringList{kDiveB});
    ASSERT_EQ(result.refused.size(), 3);
    for (const StoreRestore::Refusal &refusal : result.refused)
        EXPECT_TRUE(refusal.reason.startsWith(QStringLiteral("larger than"))) << refusal.reason.toStdString();
    EXPECT_EQ(storeEntries(store()),
              (QStringList{kDiveB, QStringLiteral("PDE_data.ini"), QStringLiteral("sn_map.ini")}));
}

TEST_F(StoreArchiveTest, AnEntryLargerThanItClaimsIsCutOffWhileItIsRead)
{
    writeRawArchive(archive(), {{kDiveA, QByteArray(40 * 1024 * 1024, '\0')}, {kDiveB, "good"}});
    // Both headers claim 4 bytes for the first entry, so only reading it shows its size.
    QByteArray bytes = TestFiles::read(archive());
    // Overwrites the 4-byte uncompressed-size field of the first header with that signature. In
    // the ZIP format that field sits at offset 22 of a local header and offset 24 of a central
    // directory header.
    const auto claimSmall = [&bytes](const QByteArray &signature, int sizeOffset) {
        const qsizetype at = bytes.indexOf(signature);
        ASSERT_GE(at, 0);
        bytes.replace(at + sizeOffset, 4, QByteArray("\4\0\0\0", 4));
    };
    claimSmall(QByteArray("PK\3\4"), 22);
    claimSmall(QByteArray("PK\1\2"), 24);
    ASSERT_TRUE(TestFiles::write(archive(), bytes));

    const StoreRestore::Result result = StoreRestore::Restore(archive());
    // However the reader takes the lie, the 40 MB never land in the store.
    EXPECT_FALSE(QFile::exists(store() + kDiveA));
    // The reader may reject the archive or refuse the entry. Either is accepted, but a refusal
    // must be the only one and must give the size reason.
    if (result.ok) {
        ASSERT_EQ(result.refused.size(), 1);
        EXPECT_TRUE(result.refused[0].reason.startsWith(QStringLiteral("larger than")));
    }
    // No staging folder may remain in either outcome.
    EXPECT_EQ(storeEntries(store()).filter(QStringLiteral(".restore-")), QStringList());
}

TEST_F(StoreArchiveTest, LeftoversOfCutOffRunsAreRemovedByTheNextRun)
{
    // A restore killed while staging, a backup killed while writing, and files that only look alike.
    const QString staging = store() + QStringLiteral(".restore-Ab12Cd");
    ASSERT_TRUE(TestFiles::write(staging + QStringLiteral("/") + kDiveA, "staged"));
    // It has the same prefix as a staging folder but must survive the clean-up.
    const QString notStaging = store() + QStringLiteral(".restore-mine");
    ASSERT_TRUE(QDir().mkpath(notStaging));
    addDive(kDiveA);
    ASSERT_TRUE(StoreBackup::Backup(archive()).ok);
    const QString copy = archive() + QStringLiteral(".backup"); // a complete archive the user kept
    ASSERT_TRUE(QFile::copy(archive(), copy));
    // These look like backups cut off while writing; the next backup removes both but leaves the
    // .backup copy.
    const QString cutOff = archive() + QStringLiteral(".x7Gh2Q");
    ASSERT_TRUE(TestFiles::write(cutOff, QByteArray("PK\3\4") + QByteArray(300, 'z')));
    const QString cutOffByLibzip = cutOff + QStringLiteral(".Ab12Cd");
    ASSERT_TRUE(TestFiles::write(cutOffByLibzip, QByteArray()));

    ASSERT_TRUE(StoreBackup::Backup(archive()).ok);
    EXPECT_FALSE(QFile::exists(cutOff));
    EXPECT_FALSE(QFile::exists(cutOffByLibzip));
    // The store did not change between the two backups, so the kept copy equals the new archive.
    EXPECT_EQ(TestFiles::read(copy), TestFiles::read(archive()));

    ASSERT_TRUE(StoreRestore::Restore(archive()).ok);
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(QFileInfo::exists(notStaging));

    // At start-up the same happens, unless a restore is running.
    ASSERT_TRUE(QDir().mkpath(staging));
    // RemoveLeftovers does the same clean-up on its own and reports success.
    EXPECT_TRUE(StoreRestore::RemoveLeftovers(store()));
    EXPECT_FALSE(QFileInfo::exists(staging));
}

TEST_F(StoreArchiveTest, AFailedRestoreSaysWhatItRestoredBeforeTheError)
{
    writeRawArchive(archive(), {{kDiveA, "first"}, {kDiveB, "second"}});
    // The second dive cannot take its place: a folder of its name is in the way.
    ASSERT_TRUE(TestFiles::write(store() + kDiveB + QStringLiteral("/inside"), "x"));
    const StoreRestore::Result result = StoreRestore::Restore(archive());
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.restored, QStringList{kDiveA});
    // failureText names the path that failed and lists the dives restored before the error.
    const QString text = result.failureText();
    EXPECT_TRUE(text.contains(store() + kDiveB)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 files were restored before this: ") + kDiveA))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("nothing was restored"))) << text.toStdString();
}

TEST_F(StoreArchiveTest, AStoreFolderWhoseNewEntriesCannotReachTheDiskFailsTheRestore)
{
    writeRawArchive(archive(), {{kDiveA, "first"}});
    // The hook matches only the store folder's own path. The dive file is placed, but writing the
    // folder's new entry to disk fails, and the result still lists the dive.
    AtomicFile::setWriteFaultForTesting(
        [folder = QDir::cleanPath(store())](const QString &path) { return QDir::cleanPath(path) == folder; });
    const StoreRestore::Result result = StoreRestore::Restore(archive());
    AtomicFile::setWriteFaultForTesting({});
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, store() + QStringLiteral(" cannot be written: No space left on device"));
    EXPECT_EQ(result.restored, QStringList{kDiveA});
}

TEST_F(StoreArchiveTest, AnUnreadableStoreFileFailsTheBackupNamingThatFile)
{
    addDive(kDiveA);
    addDive(kDiveB);
    // The backup stops on the unreadable dive, and no archive, not even a partial one, is left.
    TestFiles::UnreadableFile unreadable(store() + kDiveB);
    const StoreBackup::Result result = StoreBackup::Backup(archive());
    ASSERT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(store() + kDiveB + QStringLiteral(" cannot be read")))
        << result.error.toStdString();
    EXPECT_FALSE(QFile::exists(archive()));
}

TEST_F(StoreArchiveTest, AFullDiskWhileStagingSaysSoAndNamesTheFile)
{
    // A small file system mounted on the store for this test (root only).
    struct SmallDisk
    {
        QString path;
        bool mounted = false;
        // Mounting needs root; a failed mount leaves mounted false, so nothing is unmounted.
        explicit SmallDisk(const QString &folder) : path(folder)
        {
            mounted = QProcess::execute(QStringLiteral("mount"),
                                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                         QStringLiteral("size=256k"), QStringLiteral("tmpfs"), folder}) == 0;
        }
        ~SmallDisk()
        {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {path});
        }
    } disk(store());
    // Without the mount the test cannot fill the disk, so it is skipped.
    if (!disk.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    // A megabyte of poorly compressible data cannot fit on the 256 KB file system, so staging runs
    // out of space.
    QByteArray noise(1024 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 7) * 104729) >> 3);
    writeRawArchive(archive(), {{kDiveA, noise}});
    const StoreRestore::Result result = StoreRestore::Restore(archive());
    ASSERT_FALSE(result.ok);
    const QString text = result.failureText();
    EXPECT_TRUE(text.contains(kDiveA)) << text.toStdString();
    EXPECT_TRUE(text.contains(archive())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No space left on device"))) << text.toStdString();
    // Staging failed before anything moved, so the text ends with "nothing was restored." and the
    // store stays empty, with no PDE or map file created.
    EXPECT_TRUE(text.endsWith(QStringLiteral("nothing was restored."))) << text.toStdString();
    EXPECT_EQ(storeEntries(store()), QStringList());
}
