/*
 * Runs whole X1 download sessions end to end: each test builds a flash image with
 * X1FlashImageBuilder, serves it from an X1Simulator and points a TX1LiveThread at the simulator's
 * port, with TestHome providing the store folder. The Session helper collects every message line,
 * state change and progress report the thread emits. The simulator keeps the list of page numbers
 * it was asked for. Tests check the saved dive files, the lines reported and the exact pages
 * requested. They cover fresh and partly filled stores, PINs, firmware-gated upload, ring
 * wrap-around, interruption, unplugging and corrupt input.
 */
#include "DecodedLog.h"
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "DiveRecordCodec.h"
#include "DiveStream.h"
#include "LittleEndian.h"
#include "SessionResults.h"
#include "StoreFiles.h"
#include "TX1LiveThread.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "UsbXpress.h"
#include "X1FlashImageBuilder.h"
#include "X1Link.h"
#include "X1Pages.h"
#include "X1Simulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>

#include <chrono>
#include <memory>
#include <ostream>

// Lets googletest print a failing QString as quoted text. It sits outside the anonymous namespace
// so argument-dependent lookup finds it next to QString.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The name is built from the serial, the dive number and the date taken from the dive's start. The
// default serial 123456 is the identity the builder's image reports.
QString fileFor(const X1FlashDive &dive, const QString &serial = QStringLiteral("123456"))
{
    return diveFileName(serial, dive.number, X1Pages::diveStartDate(dive.start));
}

QString fileFor(const X1LogBuilder &log, const QString &serial = QStringLiteral("123456"))
{
    return fileFor(X1FlashImageBuilder::dive(log), serial);
}

// The ASSERTs only return from this helper on failure; the calling test carries on, and a later
// check must catch the missing file.
void writeStoreFile(const TestHome &home, const QString &name, const QByteArray &bytes)
{
    QFile file(home.storeFile(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A dive of the X1's serial in the store, under the name given (a saved dive: it loads).
void storeDive(const TestHome &home, const QString &name, int number, const QByteArray &notes = {})
{
    // The notes go into the file's description, so a stored dive with notes differs byte for byte
    // from a freshly downloaded one.
    writeStoreFile(home, name,
                   X1FlashImageBuilder::exampleLog(number, 20).diveFile().description(notes).bytes());
}

// A file that cannot be opened reads as an empty array.
QByteArray readStoreFile(const TestHome &home, const QString &name)
{
    QFile file(home.storeFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One download against a simulator, with every line and progress report collected.
struct Session
{
    // Created in the constructor body because the image and config are only available there.
    std::unique_ptr<X1Simulator> sim;
    TX1LiveThread thread;
    // Receiver object for the two connections below; it ties their lifetime to the Session.
    QObject context;
    // The handlers run on the worker thread (direct connection), so this mutex guards lines,
    // states and the progress counters against the test thread.
    QMutex mutex;
    QStringList lines;
    QList<SessionState> states;
    qint64 progressBytes = 0;
    int progressTotal = 0;
    // Called on the worker thread with the mutex held, for text lines only; a test can use it to
    // act in the middle of a transfer.
    std::function<void(const QString &)> onLine;

    explicit Session(X1FlashImage image, X1SimConfig config = {})
    {
        sim = std::make_unique<X1Simulator>(std::move(image), std::move(config));
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        thread.setPort(sim->slavePath().toLocal8Bit());
        // Turns off the thread's pauses for this session.
        thread.setPausesForTesting(false);
        QObject::connect(
            &thread, &TX1LiveThread::transferMessage, &context,
            [this](const QString &line, SessionState state) {
                QMutexLocker lock(&mutex);
                // A null line carries a state change rather than text, so the two go to separate
                // lists.
                if (line.isNull())
                    states.append(state);
                else
                    lines.append(line);
                if (onLine && !line.isNull())
                    onLine(line);
            },
            Qt::DirectConnection);
        QObject::connect(
            &thread, &TX1LiveThread::transferProgress, &context,
            [this](int total, int bytes) {
                QMutexLocker lock(&mutex);
                // A report with total 0 keeps the last known total, while bytes always add up.
                if (total)
                    progressTotal = total;
                progressBytes += bytes;
            },
            Qt::DirectConnection);
    }

    void run()
    {
        thread.start();
        // Two minutes is the upper bound for one whole session.
        EXPECT_TRUE(thread.wait(120000));
        QThread::msleep(30); // let the simulator see the close request
    }
    // Whole-line match: a line must equal the expected text exactly, not just contain it.
    bool saw(const QString &line) const { return lines.contains(line); }
};

X1LogBuilder fiveDivesLog(int n)
{
    // The second argument is 30 + 20n: 50 for dive 1 up to 130 for dive 5, so each dive's log
    // differs.
    return X1FlashImageBuilder::exampleLog(n, 30 + n * 20);
}

// Five dives plus bookmarks, calibration and configuration pages, so a download reads every kind
// of page. The layout number selects the page map (1 or 2).
X1FlashImageBuilder fiveDives(int layout = 1)
{
    X1FlashImageBuilder builder(layout);
    for (int n = 1; n <= 5; ++n)
        builder.addDive(fiveDivesLog(n));
    // Four header bytes followed by 440 filler bytes; the download is expected to read the first
    // word back as kBookmarksValid.
    builder.bookmarks(QByteArray("\x08\xDC\xB3\x3E", 4) + QByteArray(440, 'b'));
    builder.calibration(true, QByteArray(504, 'c'));
    builder.configuration();
    return builder;
}

TEST(X1Download, FreshStoreGetsEveryDiveWithItsImage)
{
    TestHome home;
    X1FlashImageBuilder builder = fiveDives();
    Session s(builder.build());
    s.run();

    // Only these three state changes are reported with a null line during a full download.
    EXPECT_EQ(s.states,
              (QList<SessionState>{SessionState::Started, SessionState::Open, SessionState::Handshaking}));
    EXPECT_TRUE(s.saw(QStringLiteral("X1 s/n 123456  h/w v0  Nereon-X1 v0512")));
    EXPECT_TRUE(s.saw(QStringLiteral("Datalog versionID = 0102")));
    EXPECT_TRUE(s.saw(QStringLiteral("Last dive in X1 divelog memory is dive #005")));
    EXPECT_TRUE(s.saw(QStringLiteral("Starting upload of dives 1 through to 5")));
    EXPECT_TRUE(s.saw(QStringLiteral("Reading X1 configuration details.")));
    EXPECT_TRUE(s.saw(QStringLiteral("Reading PO2 calibration data.")));
    EXPECT_EQ(s.lines.last(), QStringLiteral("USB connection to X1 closed."));
    EXPECT_EQ(s.sim->requests().last(), 9999);
    EXPECT_EQ(s.thread.NewDives().size(), 5);
    EXPECT_GT(s.progressTotal, 0);

    for (int n = 1; n <= 5; ++n) {
        const X1LogBuilder log = fiveDivesLog(n);
        const X1FlashDive dive = X1FlashImageBuilder::dive(log);
        const QString name = fileFor(dive);
        EXPECT_TRUE(s.saw(QStringLiteral("Saving data for dive number %1 as %2").arg(n).arg(name)));
        QByteArray bytes;
        QFile file(home.storeFile(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        bytes = file.readAll();
        // A saved file is sealed. After unsealing, the checks below read 256 zero bytes, a header
        // from 256 on, the serial and firmware text at 328 to 343, and the raw log from 344.
        EXPECT_EQ(diveFileForm(bytes), DiveFileForm::Sealed);
        UnsealDiveStream(bytes);
        EXPECT_EQ(bytes.left(256), QByteArray(256, '\0'));
        // The word at offset 40 of the header holds n - 1: 0 for dive 1, 4 for dive 5.
        EXPECT_EQ(LE::u16(bytes, 256 + 40), n - 1);
        EXPECT_EQ(LE::u32(bytes, 256 + 4), dive.start);
        // "123456-0512" is the serial and firmware joined, padded with NULs to 16 bytes.
        EXPECT_EQ(bytes.mid(328, 16), QByteArray("123456-0512").leftJustified(16, '\0'));
        EXPECT_EQ(bytes.mid(344, dive.log.size()), dive.log);
        // NewDives keeps the file name without the .nrdive extension.
        EXPECT_EQ(s.thread.NewDives().at(n - 1).FileName + QStringLiteral(".nrdive"), name);
        expectDecodesToLog(home.storeFile(name), log, s.thread.NewDives().at(n - 1));
    }
    EXPECT_EQ(LE::u32(s.thread.Bookmarks(), 0), X1Pages::kBookmarksValid);
    EXPECT_EQ(s.thread.PO2CalibrateOK().left(504), QByteArray(504, 'c'));
    // The calibration-fail record has no data in the image, so all 507 bytes read as 0xFF.
    EXPECT_EQ(s.thread.PO2CalibrateFail(), QByteArray(507, char(0xFF)));
    EXPECT_EQ(LE::u32(s.thread.X1ConfigRecord(), 4), 0x389A01A0u);
    // The configuration record is 740 bytes, and everything from offset 528 on is 0xFF.
    EXPECT_EQ(s.thread.X1ConfigRecord().mid(528), QByteArray(740 - 528, char(0xFF)));
}

struct StoreCase
{
    const char *name;
    QList<int> stored;     // dive numbers already in the store
    int diveCount;         // dives on the X1
    QList<int> downloaded; // dives expected to be saved
    QStringList expectedLines;
};

class X1DownloadStore : public ::testing::TestWithParam<StoreCase>
{};

// Stored dives are named with a 2020-01-01 date, not their real start date, so their names never
// collide with the files a download writes. Only their numbers count.
TEST_P(X1DownloadStore, DownloadsOnlyTheDivesAfterTheLastSavedOne)
{
    const StoreCase &c = GetParam();
    TestHome home;
    X1FlashImageBuilder builder = fiveDives();
    // Extra dives are added only when diveCount goes past the five from fiveDives, as in the
    // six-dive gap case.
    for (int n = 6; n <= c.diveCount; ++n)
        builder.addDive(X1FlashImageBuilder::exampleLog(n, 40));
    builder.diveCount(c.diveCount);
    for (int n : c.stored)
        storeDive(home, diveFileName(QStringLiteral("123456"), n, QDate(2020, 1, 1)), n);
    Session s(builder.build());
    s.run();
    QList<int> saved;
    for (const TNewDiveUpload &d : s.thread.NewDives())
        saved.append(d.DiveNumber);
    EXPECT_EQ(saved, c.downloaded);
    for (const QString &line : c.expectedLines)
        EXPECT_TRUE(s.saw(line)) << line.toStdString();
    // The bookmarks page (4003) is read only when at least one dive is downloaded.
    const bool bookmarkRead = s.sim->requests().contains(4003);
    EXPECT_EQ(bookmarkRead, !c.downloaded.isEmpty());
    EXPECT_EQ(s.sim->requests().last(), 9999);
}

// Worked cases. All five stored: nothing to fetch. Seven stored against five on the X1: the lowest
// dive is reset to 1 and all five are fetched again. Stored {1, 2, 4}: the highest stored dive, 4,
// decides, so dive 3 is never fetched and only 5 and 6 come down.
INSTANTIATE_TEST_SUITE_P(
    X1Download, X1DownloadStore,
    ::testing::Values(
        StoreCase{"AllSaved",
                  {1, 2, 3, 4, 5},
                  5,
                  {},
                  {QStringLiteral("Last dive saved to disk for X1 sn123456 is #005"),
                   QStringLiteral("No new dives to download."),
                   QStringLiteral("Reading X1 configuration details.")}},
        StoreCase{
            "StoreAheadOfDevice",
            {1, 2, 3, 4, 5, 6, 7},
            5,
            {1, 2, 3, 4, 5},
            {QStringLiteral("ERROR: Dives numbers saved on disk are higher than dives in X1 memory "
                            "(disk=7, X1=5)."),
             QStringLiteral("WARNING: Adjusting lowest available dive number to 001.  Upload may not proceed "
                            "correctly as a result."),
             QStringLiteral("Starting upload of dives 1 through to 5")}},
        StoreCase{"GapIsSkipped",
                  {1, 2, 4},
                  6,
                  {5, 6},
                  {QStringLiteral("Last dive saved to disk for X1 sn123456 is #004"),
                   QStringLiteral("Starting upload of dives 5 through to 6")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(X1Download, PinReplacesTheLeadingDigitsAndSetsTheSignature)
{
    TestHome home;
    X1FlashImageBuilder builder = fiveDives();
    // A signature of PIN × 4 (168 for PIN 42) is what the session accepts with that PIN.
    builder.signature(42 * 4);
    Session s(builder.build());
    s.thread.setPIN(42);
    s.run();
    // The PIN's digits replace the serial's leading digits, so 42 in front of 123456 gives
    // 42123456, which is also the name saved files carry.
    EXPECT_EQ(s.thread.SerialNumber(), QStringLiteral("42123456"));
    ASSERT_EQ(s.thread.NewDives().size(), 5);
    EXPECT_TRUE(QFile::exists(home.storeFile(fileFor(fiveDivesLog(1), QStringLiteral("42123456")))));
    expectDecodesToLog(home.storeFile(fileFor(fiveDivesLog(1), QStringLiteral("42123456"))), fiveDivesLog(1),
                       s.thread.NewDives().first(), "42123456");

    TestHome other;
    Session wrong(fiveDives().build()); // signature 0xFA30 does not match a PIN
    wrong.thread.setPIN(42);
    wrong.run();
    EXPECT_TRUE(wrong.saw(QStringLiteral("ERROR:  X1 flash memory signature is invalid.")));
    EXPECT_TRUE(wrong.thread.NewDives().isEmpty());
}

// Each firmware gets its own store and session. Setting an upload page makes the session send that
// page instead of downloading dives.
TEST(X1Download, UploadNeedsFirmware512)
{
    for (const char *firmware : {"0511", "0512"}) {
        TestHome home;
        X1FlashImageBuilder builder = fiveDives();
        builder.identity("123456", firmware);
        Session s(builder.build());
        const QByteArray page(528, 'L');
        s.thread.setUploadPage(page);
        s.run();
        const bool allowed = QByteArray(firmware) == "0512";
        EXPECT_EQ(s.saw(QStringLiteral("Data sent to X1.")), allowed);
        EXPECT_EQ(s.saw(QStringLiteral("ERROR:  Upload of data not supported in this version.")), !allowed);
        EXPECT_EQ(s.saw(QStringLiteral("ERROR:  Upgrade the X1 firmware now.")), !allowed);
        // Only firmware 0512 writes the 528-byte page to 9548. Either way the requests are 8888, 0
        // and 9999, with 9548 in between only when the upload is allowed.
        EXPECT_EQ(s.sim->writtenPages().value(9548), allowed ? page : QByteArray());
        EXPECT_EQ(s.sim->requests(),
                  allowed ? (QList<int>{8888, 0, 9548, 9999}) : (QList<int>{8888, 0, 9999}));
        EXPECT_TRUE(s.thread.NewDives().isEmpty());
    }
}

TEST(X1Download, DataRingWrapContinuesAtTheFirstDataPage)
{
    TestHome home;
    X1FlashImageBuilder builder(2);
    builder.identity("777001", "0520", 60, 7);
    // 3325 pages of 528 bytes make 1,755,600 bytes. Starting 700 bytes before that end, the first
    // dive's data must wrap around.
    const std::int64_t ringBytes = 3325LL * 528;
    builder.dataPosition(ringBytes - 700);
    // 22-byte samples that run over the ring's end.
    const X1LogBuilder first = X1FlashImageBuilder::exampleLog(1, 200);
    const X1LogBuilder second = X1FlashImageBuilder::exampleLog(2, 10);
    builder.addDive(first);
    builder.addDive(second);
    builder.configuration();
    Session s(builder.build());
    s.run();
    ASSERT_EQ(s.thread.NewDives().size(), 2);
    EXPECT_TRUE(s.sim->requests().contains(175)); // first data page of layout 2
    // 3499 is 175 + 3325 - 1, the last page of a 3325-page ring that begins at page 175.
    EXPECT_TRUE(s.sim->requests().contains(3499));
    QFile file(home.storeFile(fileFor(first, QStringLiteral("777001"))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    UnsealDiveStream(bytes);
    EXPECT_EQ(bytes.mid(344, X1FlashImageBuilder::dive(first).log.size()),
              X1FlashImageBuilder::dive(first).log);
    expectDecodesToLog(home.storeFile(fileFor(first, QStringLiteral("777001"))), first,
                       s.thread.NewDives().at(0), "777001");
    expectDecodesToLog(home.storeFile(fileFor(second, QStringLiteral("777001"))), second,
                       s.thread.NewDives().at(1), "777001");
    EXPECT_GT(s.progressTotal, 0);
}

// Two sessions with different layouts run one after the other; each result must keep the
// calibration page of its own layout (3514 for layout 2, 4004 for layout 1).
TEST(X1Download, ResultsKeepTheLayoutOfTheirOwnSession)
{
    TestHome home;
    X1FlashImageBuilder layoutTwo = fiveDives(2);
    layoutTwo.identity("777001", "0520", 60, 7);
    Session first(layoutTwo.build());
    first.run();
    Session second(fiveDives(1).build());
    second.run();
    ASSERT_EQ(first.thread.NewDives().size(), 5);
    EXPECT_TRUE(first.sim->requests().contains(3514)); // calibration page of layout 2
    EXPECT_TRUE(second.sim->requests().contains(4004));
    EXPECT_EQ(SessionResults::fromX1(first.thread).layout.page(FlashLayoutEntry::CalibrationOk), 3514);
    EXPECT_EQ(SessionResults::fromX1(second.thread).layout.page(FlashLayoutEntry::CalibrationOk), 4004);
}

TEST(X1Download, WrappedIndexRingStartsAtTheOldestIndexedDive)
{
    TestHome home;
    X1FlashImageBuilder builder(1);
    // 7 × 195 + 5 = 1370 dives. With the oldest indexed dive expected to be 6, that is 1365 dives
    // back from 1370.
    const int count = 7 * 195 + 5; // five dives past a full index ring
    for (int n = 1; n <= count; ++n)
        builder.addDive(X1FlashImageBuilder::exampleLog(n, 2));
    // Stored dive 3 lies below the lowest available dive, so the download starts at 6 and runs to
    // 1370.
    storeDive(home, diveFileName(QStringLiteral("123456"), 3, QDate(2020, 1, 1)), 3);
    Session s(builder.build());
    s.run();
    EXPECT_TRUE(s.saw(QStringLiteral("Lowest available dive number is 6")));
    ASSERT_FALSE(s.thread.NewDives().isEmpty());
    EXPECT_EQ(s.thread.NewDives().first().DiveNumber, 6);
    EXPECT_EQ(s.thread.NewDives().last().DiveNumber, count);
}

TEST(X1Download, StopInTheMiddleLeavesOnlyWholeDiveFiles)
{
    TestHome home;
    X1FlashImageBuilder builder = fiveDives();
    Session s(builder.build());
    // Interruption is requested from the worker thread as soon as dive 2's save line appears. Dive
    // 2 is still written in full, giving two files.
    s.onLine = [&](const QString &line) {
        if (line.startsWith(QStringLiteral("Saving data for dive number 2")))
            s.thread.requestInterruption();
    };
    s.run();
    const QStringList files = QDir(home.folders().storeFolder).entryList({QStringLiteral("*.nrdive")});
    EXPECT_EQ(files.size(), 2);
    for (const QString &name : files) {
        QFile file(home.storeFile(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        UnsealDiveStream(bytes);
        EXPECT_EQ(bytes.mid(328, 6), QByteArray("123456"));
    }
    // No partially written file with a suffix after .nrdive may remain.
    EXPECT_TRUE(QDir(home.folders().storeFolder).entryList({QStringLiteral("*.nrdive.*")}).isEmpty());
    EXPECT_EQ(s.lines.last(), QStringLiteral("USB connection to X1 closed."));
    EXPECT_EQ(s.sim->requests().last(), 9999);
}

// The attachment is unplugged while the second dive comes in, over a serial port and over the bridge.
TEST(X1Download, UnpluggedAttachmentEndsTheTransferAtOnce)
{
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "bridge" : "serial port");
        TestHome home;
        X1SimConfig config;
        // The simulator hangs up after serving 8 pages, during the second dive.
        config.faults.hangUpAfterPages = 8;
        Session s(fiveDives().build(), config);
        if (usb) {
            // For the bridge pass, the bridge device list is pointed at the simulator's port and
            // the port is set to "USB". The list is reset after the wait.
            UsbXpress::setBridgeDevicePathsForTesting(QStringList{s.sim->slavePath()});
            s.thread.setPort("USB");
        }
        s.thread.start();
        ASSERT_TRUE(s.thread.wait(120000));
        const auto ended = std::chrono::steady_clock::now();
        UsbXpress::setBridgeDevicePathsForTesting(std::nullopt);

        const auto hungUp = s.sim->hungUpAt();
        ASSERT_TRUE(hungUp.has_value()) << s.lines.join(u'\n').toStdString();
        // Over before a single receive would have run into its deadline, and without further attempts.
        EXPECT_LT(ended - *hungUp, std::chrono::milliseconds(X1Wire::kReceiveTimeoutMs));
        const qsizetype at = s.lines.indexOf(QStringLiteral("X1 attachment disconnected."));
        ASSERT_GE(at, 0) << s.lines.join(u'\n').toStdString();
        EXPECT_EQ(s.lines.mid(at), (QStringList{QStringLiteral("X1 attachment disconnected."),
                                                QStringLiteral("Send close connection request..."),
                                                QStringLiteral("USB connection to X1 closed.")}));
        // No retry lines: a disconnect ends the session instead of starting another attempt.
        EXPECT_FALSE(s.lines.join(u'\n').contains(QStringLiteral("attempt #")));
        EXPECT_EQ(s.thread.state(), SessionState::Closed);

        // Only whole dive files: the dive that was coming in is not there at all.
        const QStringList files = QDir(home.folders().storeFolder).entryList({QStringLiteral("*.nrdive*")});
        EXPECT_EQ(files.size(), s.thread.NewDives().size());
        EXPECT_EQ(files.size(), 1);
        for (const QString &name : files) {
            DiveLoadResult loaded;
            EXPECT_TRUE(LoadDiveRecord(home.storeFile(name), loaded)) << name.toStdString();
        }
    }
}

TEST(X1Download, FailedSaveStillClosesTheLink)
{
    TestHome home;
    X1FlashImageBuilder builder = fiveDives();
    // A folder where the first dive file should go makes its save fail.
    ASSERT_TRUE(QDir().mkpath(home.storeFile(fileFor(fiveDivesLog(1)))));
    Session s(builder.build());
    s.run();
    EXPECT_TRUE(s.thread.NewDives().isEmpty());
    EXPECT_EQ(s.lines.last(), QStringLiteral("USB connection to X1 closed."));
    EXPECT_TRUE(s.saw(QStringLiteral("Send close connection request...")));
    EXPECT_EQ(s.sim->requests().last(), 9999);
    EXPECT_EQ(s.thread.state(), SessionState::Closed);
}

TEST(X1Download, ADiveThatCannotBeSealedIsNotSaved)
{
    TestHome home;
    X1FlashImageBuilder builder = fiveDives();
    Session s(builder.build());
    {
        // Compression fails only while this object is alive, so only the run inside the block is
        // affected.
        TestFiles::CompressionFails fails;
        s.run();
    }
    EXPECT_TRUE(s.thread.NewDives().isEmpty());
    EXPECT_TRUE(StoreFiles::diveFiles(home.folders().storeFolder).isEmpty());
    EXPECT_TRUE(s.saw(QStringLiteral("Dive number 1 cannot be sealed; it was not saved.")));
    EXPECT_EQ(s.lines.last(), QStringLiteral("USB connection to X1 closed."));
}

TEST(X1Download, WrongStartTextAndMissingPortEndTheSession)
{
    TestHome home;
    X1SimConfig config;
    // A start text from another device must fail the compatibility check and still send the close
    // request.
    config.startText = "OTHER-DEVICE LOG  0102";
    Session s(fiveDives().build(), config);
    s.run();
    EXPECT_TRUE(s.saw(QStringLiteral("FAIL:  X1 firmware and this software not compatiable.")));
    EXPECT_TRUE(s.saw(QStringLiteral("Send close connection request...")));

    Session missing(fiveDives().build());
    missing.thread.setPort("/nonexistent/tty");
    missing.run();
    // A port that cannot be opened gives exactly these four lines: no handshake and no close
    // request are sent.
    EXPECT_EQ(missing.lines,
              (QStringList{QStringLiteral("Attempting to open /nonexistent/tty"),
                           QStringLiteral("Can't open COM-Port /nonexistent/tty ! - Error: 2\n"),
                           QStringLiteral("FAIL:  Failed to open port /nonexistent/tty"),
                           QStringLiteral("USB connection to X1 closed.")}));
}

TEST(X1Download, ImplausibleDiveHeaderIsSkipped)
{
    TestHome home;
    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 20));
    builder.addDive(X1FlashImageBuilder::exampleLog(2, 20));
    // A settings block of 40 bytes is no dive header the X1 writes.
    builder.addDive(X1FlashImageBuilder::exampleLog(3, 20).settingsLength(40));
    builder.addDive(X1FlashImageBuilder::exampleLog(4, 20));
    builder.configuration();
    Session s(builder.build());
    s.run();
    EXPECT_TRUE(s.saw(QStringLiteral("Dive log information for dive 3 is no longer available")));
    QList<int> saved;
    for (const TNewDiveUpload &d : s.thread.NewDives())
        saved.append(d.DiveNumber);
    ASSERT_EQ(saved, (QList<int>{1, 2, 4}));
    EXPECT_FALSE(QFile::exists(home.storeFile(fileFor(X1FlashImageBuilder::exampleLog(3, 20)))));
    expectDecodesToLog(home.storeFile(fileFor(X1FlashImageBuilder::exampleLog(4, 20))),
                       X1FlashImageBuilder::exampleLog(4, 20), s.thread.NewDives().at(2));
}

TEST(X1Download, DiveThatDoesNotDecodeEndsTheDownloadAndKeepsItsFile)
{
    TestHome home;
    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 20));
    // Version 0 and surface pressure 0 leave the header's first word below 256: not a device log.
    const X1LogBuilder odd = X1FlashImageBuilder::exampleLog(2, 20).version(0).surfacePressure(0);
    builder.addDive(odd);
    builder.addDive(X1FlashImageBuilder::exampleLog(3, 20));
    Session s(builder.build());
    s.run();
    ASSERT_EQ(s.thread.NewDives().size(), 1);
    EXPECT_EQ(s.thread.NewDives().first().DiveNumber, 1);
    // The odd dive's file is written with its raw log at 344 but without the "Saving data" line,
    // and dive 3 is never read.
    EXPECT_FALSE(s.saw(QStringLiteral("Saving data for dive number 2 as ") + fileFor(odd)));
    EXPECT_FALSE(s.saw(QStringLiteral("Reading data for dive number 3")));
    QFile file(home.storeFile(fileFor(odd)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    UnsealDiveStream(bytes);
    EXPECT_EQ(bytes.mid(344, X1FlashImageBuilder::dive(odd).log.size()), X1FlashImageBuilder::dive(odd).log);
    EXPECT_EQ(s.sim->requests().last(), 9999);
    EXPECT_EQ(s.lines.last(), QStringLiteral("USB connection to X1 closed."));
}

// A repeated download (the store is ahead of the X1) never writes over a stored dive: the file
// with the diver's notes stays byte for byte, and the session goes on with the next dive.
TEST(X1Download, StoredDiveIsKeptWithItsNotes)
{
    TestHome home;
    X1FlashImageBuilder builder;
    for (int n = 1; n <= 3; ++n)
        builder.addDive(X1FlashImageBuilder::exampleLog(n, 40));
    builder.bookmarks(QByteArray("\x08\xDC\xB3\x3E", 4) + QByteArray(440, '\0'));
    builder.configuration();
    for (int n = 4; n <= 7; ++n)
        storeDive(home, diveFileName(QStringLiteral("123456"), n, QDate(2020, 1, 1)), n);
    // Dive 3 is stored under the exact name a download would give it, with notes in its
    // description; dives 4 to 7 use the 2020 date.
    const QString dive3 = fileFor(X1FlashImageBuilder::exampleLog(3, 40));
    storeDive(home, dive3, 3, "Wreck of the Rio, vis 20 m");
    const QByteArray before = readStoreFile(home, dive3);

    Session s(builder.build());
    s.run();
    EXPECT_TRUE(
        s.saw(QStringLiteral("WARNING: Adjusting lowest available dive number to 001.  Upload may not "
                             "proceed correctly as a result.")));
    EXPECT_TRUE(s.saw(QStringLiteral("Dive number 3 is already stored as %1; it was kept.").arg(dive3)));
    EXPECT_EQ(readStoreFile(home, dive3), before);
    DiveLoadResult loaded;
    ASSERT_TRUE(LoadDiveRecord(home.storeFile(dive3), loaded));
    QList<int> saved;
    for (const TNewDiveUpload &d : s.thread.NewDives())
        saved.append(d.DiveNumber);
    EXPECT_EQ(saved, (QList<int>{1, 2}));
    // Keeping a stored dive is no failure: the session ends with no end reason.
    EXPECT_TRUE(s.thread.EndReason().isEmpty()) << s.thread.EndReason().toStdString();
}

// An empty file or one that does not load is no saved dive: it is fetched again and replaced.
TEST(X1Download, EmptyOrUnloadableFileIsNoSavedDive)
{
    TestHome home;
    X1FlashImageBuilder builder;
    // Three dives: dive 1 properly stored, dive 2 as garbage bytes and dive 3 as an empty file,
    // all under their real names.
    const std::vector<X1LogBuilder> logs = builder.addExampleDives(3, 40);
    builder.configuration();
    storeDive(home, fileFor(logs[0]), 1);
    writeStoreFile(home, fileFor(logs[1]), "not a dive");
    writeStoreFile(home, fileFor(logs[2]), {});

    Session s(builder.build());
    s.run();
    EXPECT_TRUE(s.saw(QStringLiteral("Last dive saved to disk for X1 sn123456 is #001")));
    QList<int> saved;
    for (const TNewDiveUpload &d : s.thread.NewDives())
        saved.append(d.DiveNumber);
    EXPECT_EQ(saved, (QList<int>{2, 3}));
    for (int n : {1, 2}) {
        // NewDives index n - 1 holds dive n + 1, so logs[1] and logs[2] pair with the first two
        // uploads.
        expectDecodesToLog(home.storeFile(fileFor(logs[n])), logs[n], s.thread.NewDives().at(n - 1));
    }
}

// An index entry that names pages outside the data ring is skipped before any page is asked for.
TEST(X1Download, IndexEntryOutsideTheDataRingIsNeverRequested)
{
    TestHome home;
    X1FlashImageBuilder builder;
    for (int n = 1; n <= 3; ++n)
        builder.addDive(X1FlashImageBuilder::exampleLog(n, 40));
    builder.configuration();
    X1FlashImage image = builder.build();
    // Dive 2's entry: second of the first index page; its header page (offset 66) becomes 65535.
    QByteArray &index = image.pageRef(builder.entry(0));
    // The pages requested must stay at or below entry(5), plus 8888, 9999 and entries 8 to 10;
    // 0xFFFF must never be asked for.
    LE::putU16(index, 72 + 66, 0xFFFF);

    Session s(std::move(image));
    s.run();
    EXPECT_TRUE(s.saw(QStringLiteral("Dive log information for dive 2 is no longer available")));
    EXPECT_FALSE(s.sim->requests().contains(0xFFFF));
    for (int page : s.sim->requests()) {
        EXPECT_TRUE(page <= builder.entry(5) || page == 8888 || page == 9999 || page == builder.entry(8) ||
                    page == builder.entry(9) || page == builder.entry(10))
            << page;
    }
    QList<int> saved;
    for (const TNewDiveUpload &d : s.thread.NewDives())
        saved.append(d.DiveNumber);
    EXPECT_EQ(saved, (QList<int>{1, 3}));
}

} // namespace
