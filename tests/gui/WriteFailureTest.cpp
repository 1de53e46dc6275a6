/*
 * Runs each writer of the program under an injected disk-full fault and checks what it leaves
 * behind. Each Setup function prepares a TestHome and an output folder with an earlier version of
 * the target file. It returns a Case naming that file, the failing name ending, the expected start
 * of the report and a callable that does the write. The test snapshots the file, runs the write
 * inside a DiskFullFor scope and then checks the outcome. The report must name the file and
 * reason, the file must be unchanged, and neither folder may hold a dotted sibling or an empty
 * file.
 */
#include "AliasScheme.h"
#include "AtomicFile.h"
#include "Bookmarks.h"
#include "ConversionPass.h"
#include "DiveExport.h"
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveSummaryRecord.h"
#include "DiveWindowHost.h"
#include "MessageBox.h"
#include "SerialMap.h"
#include "StoreBackup.h"
#include "StoreRestore.h"
#include "SummaryRecords.h"
#include "TFDive.h"
#include "TX1LiveThread.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"
#include "X1LogBuilder.h"
#include "X1Pages.h"
#include "X1Simulator.h"
#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// Each kind of file the program writes, made to fail as on a full disk: the old file stays as it was,
// no empty or partial file is left behind, and the failure is told with the file's name and reason.
namespace {

// The reason every injected failure must report after "cannot be written: ".
const QString kNoSpace = QStringLiteral("No space left on device");

// A bare host for a dive window opened outside the main window: its actions do nothing and its
// main-window geometry is fixed at 800 by 600.
class FakeHost : public DiveWindowHost
{
public:
    void NextBack(int, TFDive *) override {}
    void ExportGraphData(int, TFDive *) override {}
    bool longTime() const override { return false; }
    void setLongTime(bool) override {}
    bool gasMixesVisible() const override { return false; }
    void setGasMixesVisible(bool) override {}
    QStringList &customColors() override { return colors; }
    QString &exportFolder() override { return folder; }
    void diveDetailsChanged() override {}
    QRect mainWindowGeometry() const override { return {0, 0, 800, 600}; }

    QStringList colors;
    QString folder;
};

// 240 samples rising to 1200 * 119 / 120 = 1190 cm and back.
X1LogBuilder shortDive()
{
    X1LogBuilder log;
    log.gas({.n2 = 79});
    for (int i = 0; i < 240; ++i)
        log.sample({.depthCm = 1200 * std::min(i, 239 - i) / 120});
    return log;
}

// While one lives, writes of files whose name ends with the suffix fail as on a full disk.
class DiskFullFor
{
public:
    // Only paths ending in the suffix fail. The destructor clears the hook, so the fault lasts
    // exactly as long as the object's scope, and copying is barred so just one object clears it.
    explicit DiskFullFor(const QString &suffix)
    {
        AtomicFile::setWriteFaultForTesting([suffix](const QString &path) { return path.endsWith(suffix); });
    }
    ~DiskFullFor() { AtomicFile::setWriteFaultForTesting({}); }
    DiskFullFor(const DiskFullFor &) = delete;
    DiskFullFor &operator=(const DiskFullFor &) = delete;
};

struct Case
{
    QString kept;                   // the file the failed write must leave as it was (or absent)
    QString faultName;              // the end of the names whose writes fail
    QString toldPrefix;             // how the caller's report begins
    std::function<QString()> write; // the caller's write; what it told
    QStringList saved = {};         // files written before the failure that must stay
};

using Setup = std::function<Case(const TestHome &home, const QString &outFolder)>;

// Two dives are placed in a simulated X1 flash, and the fault hits the second dive's store file.
// Dive 1 must be saved whole while dive 2 fails.
Case diveDownload(const TestHome &home, const QString &)
{
    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 50));
    builder.addDive(X1FlashImageBuilder::exampleLog(2, 70));
    builder.configuration();
    const X1FlashImage image = builder.build();
    const auto nameOf = [&](int n) {
        // Uses the same logs as the image (30 + n * 20 gives 50 for dive 1 and 70 for dive 2), so
        // the expected store names match those the download writes.
        const X1FlashDive dive = X1FlashImageBuilder::dive(X1FlashImageBuilder::exampleLog(n, 30 + n * 20));
        return home.storeFile(diveFileName(QStringLiteral("123456"), n, X1Pages::diveStartDate(dive.start)));
    };
    const QString second = nameOf(2);
    return {second,
            QFileInfo(second).fileName(),
            QStringLiteral("ERROR:  Dive number 2 was not saved: "),
            [image] {
                X1Simulator sim(image, {});
                if (!sim.start())
                    return QStringLiteral("the simulator did not start");
                TX1LiveThread thread;
                thread.setPort(sim.slavePath().toLocal8Bit());
                thread.setPausesForTesting(false);
                QString told;
                QObject context;
                // The direct connection runs the lambda on the worker thread as each line is sent,
                // keeping the last ERROR line; wait returns only after the thread ends, so told is
                // complete when read.
                QObject::connect(
                    &thread, &TX1LiveThread::transferMessage, &context,
                    [&told](const QString &line, SessionState) {
                        if (line.startsWith(QLatin1String("ERROR:  ")))
                            told = line;
                    },
                    Qt::DirectConnection);
                thread.start();
                thread.wait();
                return told;
            },
            {nameOf(1)}};
}

// Notes typed into a loaded dive are written to its dive file on close. The report is the text of
// the last message box collected during close, or empty when none came.
Case notes(const TestHome &home, const QString &)
{
    const QString file = shortDive().diveFile().writeTo(home.folders().storeFolder);
    return {file, QFileInfo(file).fileName(), QStringLiteral("File error|"), [file] {
                FakeHost host;
                TFDive dive(&host);
                dive.setAttribute(Qt::WA_DeleteOnClose, false);
                dive.DiveFile = file;
                if (!dive.LoadDiveFile())
                    return QStringLiteral("the dive did not load");
                // The memo receives a focus-in event, as from a mouse click, before its text is
                // set.
                QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(dive.memo(), &focusIn);
                dive.memo()->setPlainText(QStringLiteral("Reef, calm"));
                MessageBox::Capture boxes;
                dive.close();
                return boxes.texts().isEmpty() ? QString() : boxes.texts().last();
            }};
}

// The serial map starts with an alias and a device entry; setting a new alias must fail to rewrite
// it, and the file keeps those lines as they were.
Case iniChange(const TestHome &, const QString &)
{
    const QString map = SerialMap::filePath();
    TestFiles::write(map, "[Aliases]\r\nold=Reef\r\n[Devices]\r\na=4711\r\n");
    return {map, QLatin1String(SerialMap::kFileName), QString(), [map] {
                QString error;
                AliasScheme::SetAlias(map, QStringLiteral("00004711_002_12-Mar-2024"),
                                      QStringLiteral("Wreck"), &error);
                return error;
            }};
}

// One bookmark is stored first, so the bookmark file exists with content; adding a second must
// fail and keep it.
Case bookmarks(const TestHome &home, const QString &)
{
    const QString dive = shortDive().diveFile().writeTo(home.folders().storeFolder);
    AddBookmark(60, 0, dive, QStringLiteral("first"));
    return {BookmarkFilePath(), QLatin1String(kBookmarkFileName), QString(), [dive] {
                QString error;
                AddBookmark(120, 0, dive, QStringLiteral("second"), &error);
                return error;
            }};
}

Case summaryCache(const TestHome &home, const QString &)
{
    DiveSummaryRecord record = DiveSummaryRecord::decode(QByteArray(DiveSummaryRecord::kSize, '\0'));
    record.Name = QStringLiteral("00004711_001_12-Mar-2024");
    // The cache is saved with one record before the fault. The shared pointer keeps it alive
    // inside the write callable, which adds a second record and saves again.
    const auto cache = std::make_shared<SummaryRecords>(home.folders().storeFolder);
    cache->addRecord(record);
    cache->save();
    record.Name = QStringLiteral("00004711_002_12-Mar-2024");
    return {cache->filePath(), QFileInfo(cache->filePath()).fileName(), QString(), [cache, record] {
                cache->addRecord(record);
                QString error;
                cache->save(&error);
                return error;
            }};
}

// A plain dive file in the store is the pass's input. The pass must report exactly one failed
// entry, whose reason becomes the report.
Case conversion(const TestHome &home, const QString &)
{
    const QString file = shortDive().diveFile().plain().writeTo(home.folders().storeFolder);
    return {file, QFileInfo(file).fileName(), QString(), [] {
                ConversionPass::Options options;
                options.storeFolder = Folders::current().storeFolder;
                options.ignoreFingerprint = true;
                const ConversionReport report = ConversionPass(std::move(options)).run();
                return report.entries.size() == 1 && report.entries.first().failed
                           ? report.entries.first().reason
                           : QStringLiteral("the file was converted");
            }};
}

// The first export runs without a fault and its first written file is the one to keep; the fault
// then covers every name ending in .csv.
Case exportFile(const TestHome &home, const QString &outFolder)
{
    const QString dive = shortDive().diveFile().writeTo(home.folders().storeFolder);
    ExportRequest request;
    request.files = {dive};
    request.chosenFile = outFolder + QStringLiteral("/dives.csv");
    request.filter = efCsv;
    // An earlier export of the dive is there; the failed one must not replace it.
    const QStringList written = ExportDives(request).written;
    const QString csv = written.value(0);
    return {csv, QStringLiteral(".csv"), QString(), [request] {
                const ExportOutcome outcome = ExportDives(request);
                return outcome.writeErrors.value(0, QStringLiteral("the export was written"));
            }};
}

// The store holds one dive, and the archive holds a file of the same name with other notes, so a
// restore would replace it. The fault hits that name, so the stored dive must stay.
Case restoreStaging(const TestHome &home, const QString &outFolder)
{
    const DiveFileBuilder stored(shortDive().build());
    const QString file = stored.writeTo(home.folders().storeFolder);
    // The archive holds the same dive with other notes.
    const QString source = shortDive().diveFile().description("other").writeTo(outFolder);
    const QString archive = outFolder + QStringLiteral("/backup.zip");
    ZipWriter zip;
    zip.open(archive, nullptr);
    zip.addFile(source, QFileInfo(file).fileName(), nullptr);
    zip.close(nullptr);
    return {file, QFileInfo(file).fileName(), QString(), [archive] {
                const StoreRestore::Result result = StoreRestore::Restore(archive);
                return result.ok ? QStringLiteral("the archive was restored") : result.error;
            }};
}

// The first backup runs without a fault. A second dive is then stored so a new archive would
// differ, and the failed backup must leave the older one.
Case backup(const TestHome &home, const QString &outFolder)
{
    shortDive().diveFile().writeTo(home.folders().storeFolder);
    const QString archive = outFolder + QStringLiteral("/backup.zip");
    StoreBackup::Backup(archive);
    // A dive came since the older backup, so the failed one differs from it.
    shortDive().diveFile().diveNumber(2).writeTo(home.folders().storeFolder);
    return {archive, QStringLiteral("backup.zip"), QString(), [archive] {
                const StoreBackup::Result result = StoreBackup::Backup(archive);
                return result.ok ? QStringLiteral("the backup was written") : result.error;
            }};
}

// Lists every zero-size file under the folder, including hidden files and subfolders, except lock
// files.
QStringList emptyFiles(const QString &folder)
{
    QStringList empty;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.size() == 0 && !TestFiles::isLockFile(info.filePath()))
            empty << info.filePath();
    }
    return empty;
}

} // namespace

// Registers Setup so a setup function can be passed as a QTest data column.
Q_DECLARE_METATYPE(Setup)

class WriteFailureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedWriteLeavesTheOldFileAndIsTold_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("dive file download") << Setup(diveDownload);
        QTest::newRow("notes") << Setup(notes);
        QTest::newRow("INI change") << Setup(iniChange);
        QTest::newRow("bookmarks") << Setup(bookmarks);
        QTest::newRow("summary cache") << Setup(summaryCache);
        QTest::newRow("conversion") << Setup(conversion);
        QTest::newRow("export") << Setup(exportFile);
        QTest::newRow("restore staging") << Setup(restoreStaging);
        QTest::newRow("backup") << Setup(backup);
    }

    void failedWriteLeavesTheOldFileAndIsTold()
    {
        QFETCH(Setup, setup);
        TestHome home;
        QTemporaryDir out;
        // The store folder is created before setup, since the setups write dives into it.
        QVERIFY(QDir().mkpath(home.folders().storeFolder));
        const Case c = setup(home, out.path());
        // A file that exists must have content, or comparing its bytes before and after could not
        // show it was emptied.
        const bool existed = QFileInfo::exists(c.kept);
        const QByteArray before = TestFiles::read(c.kept);
        QVERIFY(!existed || !before.isEmpty());

        QString told;
        {
            // The fault lasts only for the write and is lifted before any check reads files.
            DiskFullFor full(c.faultName);
            told = c.write();
        }
        // An empty toldPrefix accepts any start, since every string starts with an empty one.
        QVERIFY2(told.startsWith(c.toldPrefix), qPrintable(told));
        QVERIFY2(
            told.contains(QFileInfo(c.kept).fileName() + QStringLiteral(" cannot be written: ") + kNoSpace),
            qPrintable(told));
        QCOMPARE(QFileInfo::exists(c.kept), existed);
        QCOMPARE(TestFiles::read(c.kept), before);
        const QFileInfo kept(c.kept);
        // No sibling named after the kept file plus a dot and an ending may remain.
        QCOMPARE(kept.dir().entryList({kept.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        // Files written before the fault, such as dive 1 of the download, must still have content.
        for (const QString &file : c.saved)
            QVERIFY2(!TestFiles::read(file).isEmpty(), qPrintable(file));
        // Neither the store nor the output folder may hold an empty file.
        QCOMPARE(emptyFiles(home.folders().storeFolder), QStringList());
        QCOMPARE(emptyFiles(out.path()), QStringList());
    }
};

QTEST_MAIN(WriteFailureTest)
#include "WriteFailureTest.moc"
