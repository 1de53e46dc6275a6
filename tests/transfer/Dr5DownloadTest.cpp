/*
 * Drives DR5 transfers from volumes built in temporary folders and checks the lines they report,
 * the dive files they save and the records they keep. Each test builds a Dr5VolumeBuilder image,
 * and Session writes it with a key set, points a TDR5Thread at it and records every signal. run()
 * then blocks until the thread ends. Lower-level cases check descrambling, index and sample
 * conversion, page reads and volume discovery on their own. Parameterised suites cover ways a
 * volume can fail and how the dives already in the store decide what gets downloaded.
 */
#include "DecodedLog.h"
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveStream.h"
#include "Dr5DataFiles.h"
#include "Dr5Descramble.h"
#include "Dr5Pages.h"
#include "Dr5Scramble.h"
#include "Dr5Volume.h"
#include "Dr5VolumeBuilder.h"
#include "LittleEndian.h"
#include "Settings.h"
#include "TDR5Thread.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>

#include <ostream>

#include <sys/stat.h>

// gtest finds this overload for QString, so a mismatch prints quoted text instead of a byte dump.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kSerial = QStringLiteral("123456");
// A normal session ends with these two lines. A failure case can drop the close request but keeps
// the closed line.
const QString kClose = QStringLiteral("Send close connection request...");
const QString kClosed = QStringLiteral("Connection to DR5 closed.");

// Builds the name the transfer gives the saved file, from the serial, the dive number and the
// start date. The serial argument covers the PIN case, where the serial gains leading digits.
QString fileFor(const X1LogBuilder &log, const QString &serial = kSerial)
{
    const X1FlashDive dive = X1FlashImageBuilder::dive(log);
    return diveFileName(serial, dive.number, X1Pages::diveStartDate(dive.start));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers can test isEmpty() to see whether a
    // file was saved.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT in a void helper returns only from this helper, and the calling test goes on with its
    // other checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

X1LogBuilder exampleDive(int n)
{
    // The same n always gives the same log, so tests rebuild it later to compare against what was
    // saved. The second argument runs from 50 for dive 1 to 130 for dive 5.
    return X1FlashImageBuilder::exampleLog(n, 30 + n * 20);
}

// Dives 1 to 5 cover the three sample kinds (22-byte with sensors, 6-byte, 18-byte).
Dr5VolumeBuilder fiveDives()
{
    Dr5VolumeBuilder builder;
    for (int n = 1; n <= 5; ++n)
        builder.addDive(exampleDive(n));
    // The bookmark page is 444 bytes. After a download its first word is compared with
    // kBookmarksValid.
    builder.bookmarks(QByteArray("\x08\xDC\xB3\x3E", 4) + QByteArray(440, 'b'));
    // The 504 'c' bytes come back as the start of PO2CalibrateOK().
    builder.calibration(true, QByteArray(504, 'c'));
    builder.configuration();
    return builder;
}

// One transfer from a volume written into a temporary folder, every line and progress report kept.
struct Session
{
    // The volume folder lives as long as the session, so the thread can read it until run()
    // returns.
    QTemporaryDir volume;
    TDR5Thread thread;
    // As the receiver of both connections, this object is destroyed before the thread, since
    // members are torn down in reverse order. That cuts the lambdas off first.
    QObject context;
    // DirectConnection runs the lambdas on the worker thread, so the mutex guards the lists while
    // it appends.
    QMutex mutex;
    QStringList lines;
    QStringList logs;
    QList<SessionState> states;
    QList<int> progressBytes;
    QList<int> progressTotals;

    explicit Session(const Dr5VolumeImage &image, const Dr5KeySet &keys = Dr5KeySet::defaults())
    {
        QString error;
        // The image is scrambled with the given keys. A later case writes with non-default keys to
        // check that the thread reads the keys from the settings.
        EXPECT_TRUE(image.write(volume.path(), keys, &error)) << error.toStdString();
        thread.setVolumeRoot(volume.path());
        thread.setPausesForTesting(false);
        QObject::connect(
            &thread, &TDR5Thread::transferMessage, &context,
            [this](const QString &line, SessionState state) {
                // A null line carries only a state change. A line with state None is a log entry,
                // and any other line is shown to the user.
                QMutexLocker lock(&mutex);
                if (line.isNull())
                    states.append(state);
                else if (state == SessionState::None)
                    logs.append(line);
                else
                    lines.append(line);
            },
            Qt::DirectConnection);
        QObject::connect(
            &thread, &TDR5Thread::transferProgress, &context,
            [this](int total, int bytes) {
                QMutexLocker lock(&mutex);
                // Only a report with a nonzero total records it. The byte count is kept for every
                // report, including the opening one with a total.
                if (total)
                    progressTotals.append(total);
                progressBytes.append(bytes);
            },
            Qt::DirectConnection);
    }

    QString dataFile(const QString &name) const
    {
        // This is the folder Dr5Volume looks for, as in the mount test below.
        return volume.path() + QStringLiteral("/.system/data/") + name;
    }
    void run()
    {
        thread.start();
        // EXPECT keeps the test going after a timeout. The lists are read only after wait()
        // returns, once the worker has stopped appending.
        EXPECT_TRUE(thread.wait(120000));
    }
    // This matches a whole line exactly, not a substring.
    bool saw(const QString &line) const { return lines.contains(line); }
};

TEST(Dr5Descramble, ZeroKeysGiveTheHandWorkedWordPasses)
{
    // With every key and table byte 0 only the page number reaches the words: worked out by hand for
    // page 1, passes r = 3, 2, 1, 0.
    Dr5KeySet keys;
    // An all-zero page with zero keys isolates the effect of the page number alone.
    std::uint8_t page[512] = {};
    Dr5Descramble::page(page, 1, keys);
    EXPECT_EQ(Dr5Descramble::wordAt(page, 0), 0x01010000u);
    EXPECT_EQ(Dr5Descramble::wordAt(page, 1), 0x00010000u);
    EXPECT_EQ(Dr5Descramble::wordAt(page, 126), 0x00000001u);
    EXPECT_EQ(Dr5Descramble::wordAt(page, 127), 0x00000100u);
    // Only the first two and last two words change, and every word from 2 to 125 stays zero.
    for (int i = 2; i < 126; ++i)
        ASSERT_EQ(Dr5Descramble::wordAt(page, i), 0u) << i;

    // The byte pass alone on page 0: positions 128, 128, 129, 132 of the table.
    for (int k = 0; k < 512; ++k)
        keys.pageTable[size_t(k)] = std::uint8_t(k * 7 + 1);
    std::uint8_t zero[512] = {};
    Dr5Descramble::page(zero, 0, keys);
    EXPECT_EQ(zero[0], keys.pageTable[128]);
    EXPECT_EQ(zero[1], keys.pageTable[128]);
    EXPECT_EQ(zero[2], keys.pageTable[129]);
    EXPECT_EQ(zero[3], keys.pageTable[132]);
}

TEST(Dr5Descramble, VolumeMakerAndTransferAgree)
{
    const Dr5KeySet &keys = Dr5KeySet::defaults();
    // Pages 0, 1, 255, 256, 4001 and 4096 sit on either side of byte and page-count edges.
    for (const int n : {0, 1, 255, 256, 4001, 4096}) {
        QByteArray plain(512, '\0');
        for (int k = 0; k < 512; ++k)
            plain[k] = char(k * 31 + n);
        QByteArray bytes = plain;
        Dr5Scramble::page(reinterpret_cast<std::uint8_t *>(bytes.data()), n, keys);
        // This makes sure scrambling actually changes the page, so the round trip is not trivially
        // equal.
        EXPECT_NE(bytes, plain);
        Dr5Descramble::page(reinterpret_cast<std::uint8_t *>(bytes.data()), n, keys);
        EXPECT_EQ(bytes, plain) << n;
    }
    Dr5VolumeBuilder builder;
    builder.device(987654321, "1.07", 12);
    QByteArray record = builder.build().deviceData(keys);
    // The device record has its own descramble step, separate from the flash pages.
    Dr5Descramble::deviceRecord(reinterpret_cast<std::uint8_t *>(record.data()), keys);
    const Dr5Pages::DeviceRecord decoded = Dr5Pages::decodeDeviceRecord(record);
    EXPECT_EQ(decoded.serialNumber, 987654321u);
    EXPECT_EQ(decoded.firmware, QByteArray("1.07"));
    EXPECT_EQ(decoded.hardwareVersion, 12);
    EXPECT_EQ(decoded.formatMark, 0xF5AB);
}

TEST(Dr5Pages, IndexEntryIsConvertedToTheX1FormAndTheYear2000Clock)
{
    // The entry is 72 bytes with big-endian fields as the device writes them. Bytes 0, 1, 70 and
    // 71 are single bytes and must stay where they are.
    QByteArray e(72, '\0');
    e[0] = 'a';
    e[1] = 2;
    qToBigEndian<std::uint16_t>(1012, e.data() + 2);
    // 946684800 is the Unix time at the start of 2000. Adding 3600 should give 3600 on the year
    // 2000 clock after conversion.
    qToBigEndian<std::uint32_t>(946684800u + 3600u, e.data() + 4);
    qToBigEndian<std::uint32_t>(946684800u + 5400u, e.data() + 8);
    qToBigEndian<std::uint32_t>(1800, e.data() + 16);
    qToBigEndian<std::uint32_t>(360, e.data() + 28);
    qToBigEndian<std::uint16_t>(41, e.data() + 40);
    qToBigEndian<std::uint16_t>(300, e.data() + 66);
    qToBigEndian<std::uint16_t>(0x1234, e.data() + 68);
    e[70] = 5;
    e[71] = 'z';
    // The entry is converted in place, and multi-byte fields come back little-endian.
    Dr5Pages::convertIndexEntry(e.data());
    EXPECT_EQ(e[0], 'a');
    EXPECT_EQ(e[1], 2);
    EXPECT_EQ(LE::u16(e, 2), 1012);
    EXPECT_EQ(LE::u32(e, 4), 3600u);
    EXPECT_EQ(LE::u32(e, 8), 5400u);
    EXPECT_EQ(LE::u32(e, 16), 1800u);
    EXPECT_EQ(LE::u32(e, 28), 360u);
    EXPECT_EQ(LE::u16(e, 40), 41);
    EXPECT_EQ(LE::u16(e, 66), 300);
    EXPECT_EQ(LE::u16(e, 68), 0x1234);
    EXPECT_EQ(e[70], 5);
    EXPECT_EQ(e[71], 'z');
    // 3600 seconds after the start of 2000 is still 1 January 2000.
    EXPECT_EQ(X1Pages::diveStartDate(LE::u32(e, 4)), QDate(2000, 1, 1));
}

TEST(Dr5Pages, TwentyTwoByteSamplesKeepTheirSensorBytes)
{
    // Device order: words big-endian, sensor bytes 18 to 21 as single bytes.
    QByteArray image(10, 'h');
    image += QByteArray::fromHex("04B0"
                                 "00C8"
                                 "0000"
                                 "0000"
                                 "0000"
                                 "018C"
                                 "0582"
                                 "0000"
                                 "0010"
                                 "70"
                                 "78"
                                 "7D"
                                 "82");
    // Flags 5 set bits 0 and 2, the gas-table and sensor bits DecodedLog tests. The one sample
    // uses the 22-byte layout.
    X1Pages::IndexEntry entry;
    entry.flags = 5;
    entry.logVersion = 3;
    entry.samples = 1;
    // Conversion starts at offset 10, so the first ten bytes must stay untouched.
    Dr5Pages::swapSampleWords(image, 10, entry);
    EXPECT_EQ(image.left(10), QByteArray(10, 'h'));
    EXPECT_EQ(LE::u16(image, 10), 1200);
    EXPECT_EQ(LE::u16(image, 12), 200);
    EXPECT_EQ(LE::u16(image, 20), 0x018C);
    // The device word 0x0582 is swapped like the others, so its low byte 0x82 lands at offset 22.
    EXPECT_EQ(LE::u8(image, 22), 0x82); // setpoint 130
    EXPECT_EQ(LE::u8(image, 23), 0x05);
    EXPECT_EQ(LE::u16(image, 26), 0x10);
    // The four sensor bytes are copied in device order and not swapped.
    EXPECT_EQ(image.mid(28, 4), QByteArray::fromHex("70787D82"));
}

TEST(Dr5DataFiles, PagesPastTheFileOrAbove4096FailWithTheReadErrorLine)
{
    QTemporaryDir dir;
    DR5_ENVIRONMENT env;
    env.flashfile = dir.filePath(QStringLiteral("flash.data"));
    env.devicefile = dir.filePath(QStringLiteral("device.data"));
    Dr5VolumeImage image;
    image.pageRef(9).fill('p');
    // The file holds pages 0 to 9 only, so page 10 is just past its end.
    writeFile(env.flashfile, image.flashData(env.keys).left(10 * 512));
    QStringList logs;
    env.logWindow = [&](const QString &line) {
        logs.append(line);
    };
    char buffer[512];

    RequestDr5Page(env, 9);
    ASSERT_TRUE(ReadDr5Page(env, buffer));
    EXPECT_EQ(QByteArray(buffer, 512), QByteArray(512, 'p'));
    // Each bad page, past the file, above 4096 or negative, fails and logs one line.
    for (const int page : {10, 4097, -1, 8888}) {
        RequestDr5Page(env, page);
        EXPECT_FALSE(ReadDr5Page(env, buffer)) << page;
    }
    // Every failure reports the same line with a count of zero, so there are four lines.
    EXPECT_EQ(logs, QStringList(4, QStringLiteral("Data read error: Expected 512 bytes: Only read 0 bytes")));
}

TEST(Dr5Volume, MountInfoLeavesOutNetworkAndOpticalAndTheHigherMountWins)
{
    QTemporaryDir dir;
    const QString low = dir.filePath(QStringLiteral("a"));
    const QString high = dir.filePath(QStringLiteral("b disk"));
    const QString cdrom = dir.filePath(QStringLiteral("c"));
    for (const QString &root : {low, high, cdrom})
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/.system/data")));
    QString escaped = high;
    // Mountinfo writes a space as \040. The expected result shows it turned back into a space.
    escaped.replace(u' ', QStringLiteral("\\040"));
    // The fields are, in order: mount ID, parent ID, device, root, mount point and options, then
    // the file system type after the dash. The nfs4 and iso9660 lines must be left out.
    const QString info = QStringLiteral("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                        "40 22 8:17 / %1 rw,nosuid - vfat /dev/sdb1 rw\n"
                                        "41 22 8:33 / %2 rw,nosuid - vfat /dev/sdc1 rw\n"
                                        "42 22 11:0 / %3 ro - iso9660 /dev/sr0 ro\n"
                                        "43 22 0:50 / /mnt/share rw - nfs4 server:/x rw\n")
                             .arg(low, escaped, cdrom);
    const QStringList mounts = Dr5Volume::candidateMounts(info);
    // Mounts come back in descending mount ID, 41 then 40 then 22, so b disk comes first. The root
    // is kept, but FindDataVolumeIn still picks the first mount that has a data folder.
    EXPECT_EQ(mounts, (QStringList{high, low, QStringLiteral("/")}));
    EXPECT_EQ(Dr5Volume::FindDataVolumeIn(mounts), high);

    EXPECT_TRUE(Dr5Volume::DataVolumePresent(high));
    EXPECT_FALSE(Dr5Volume::DataVolumePresent(QString()));
    // The data folder alone is not enough: both flash.data and device.data must exist.
    EXPECT_FALSE(Dr5Volume::DataFilesPresent(high));
    writeFile(high + QStringLiteral("/.system/data/flash.data"), "f");
    writeFile(high + QStringLiteral("/.system/data/device.data"), "d");
    EXPECT_TRUE(Dr5Volume::DataFilesPresent(high));
    // A folder named directly is taken as it is, or not at all.
    EXPECT_EQ(Dr5Volume::FindDataVolume(low), low);
    // The temporary folder itself has no .system/data, so naming it gives an empty result instead
    // of a search.
    EXPECT_EQ(Dr5Volume::FindDataVolume(dir.path()), QString());
}

TEST(Dr5Download, FreshStoreGetsEveryDiveDecodedAsTheBuilderWroteIt)
{
    TestHome home;
    Session s(fiveDives().build());
    s.run();

    // A state change is a null line, and two of them mark the stages of a good session.
    EXPECT_EQ(s.states, (QList<SessionState>{SessionState::Started, SessionState::Started}));
    EXPECT_EQ(s.lines.mid(0, 4), (QStringList{QStringLiteral("Waiting for the DR5 startup message..."),
                                              QStringLiteral("Requesting DR5 and Nereon information..."),
                                              QStringLiteral("Accessing DR5 file system...wait..."),
                                              QStringLiteral("DR5 and Nereon information retrieved.")}));
    EXPECT_TRUE(s.saw(QStringLiteral("DR5 s/n 123456  h/w v3  Nereon-DR5 v0107")));
    EXPECT_TRUE(s.saw(QStringLiteral("Last dive in DR5 divelog memory is dive #005")));
    EXPECT_TRUE(s.saw(QStringLiteral("Starting upload of dives 1 through to 5")));
    EXPECT_TRUE(s.saw(QStringLiteral("Reading PO2 calibration data.")));
    EXPECT_TRUE(s.saw(QStringLiteral("Reading DR5 configuration details.")));
    EXPECT_EQ(s.lines.mid(s.lines.size() - 2), (QStringList{kClose, kClosed}));
    EXPECT_TRUE(s.logs.isEmpty());
    EXPECT_EQ(s.thread.state(), SessionState::Closed);
    EXPECT_EQ(s.thread.SerialNumber(), kSerial);
    EXPECT_EQ(s.thread.Firmware(), QStringLiteral("0107"));

    // Every dive on a fresh store is downloaded, in order, dives 1 to 5.
    ASSERT_EQ(s.thread.NewDives().size(), 5);
    for (int n = 1; n <= 5; ++n) {
        const X1LogBuilder log = exampleDive(n);
        const QString name = fileFor(log);
        EXPECT_TRUE(s.saw(QStringLiteral("Saving data for dive number %1 as %2").arg(n).arg(name)));
        QByteArray bytes = readFile(home.storeFile(name));
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        // Saved files are sealed, so they are unsealed before their raw bytes are checked.
        UnsealDiveStream(bytes);
        // Bytes 328 to 343 hold the serial-firmware-DR5 tag, padded with zero bytes to 16.
        EXPECT_EQ(bytes.mid(328, 16), QByteArray("123456-0107-DR5").leftJustified(16, '\0'));
        // The 72-byte index entry starts at byte 256. Only its first 42 bytes must match the
        // builder's entry, and the last 30 are taken from the file itself.
        EXPECT_EQ(bytes.mid(256, 72), log.indexEntry().left(42) + bytes.mid(256 + 42, 30));
        expectDecodesToLog(home.storeFile(name), log, s.thread.NewDives().at(n - 1));
    }
    EXPECT_EQ(LE::u32(s.thread.Bookmarks(), 0), X1Pages::kBookmarksValid);
    EXPECT_EQ(s.thread.PO2CalibrateOK().left(504), QByteArray(504, 'c'));
    // No failed-calibration data was built, so this record is 507 bytes of 0xFF.
    EXPECT_EQ(s.thread.PO2CalibrateFail(), QByteArray(507, char(0xFF)));
    ASSERT_EQ(s.thread.DR5ConfigRecord().size(), 424);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(s.thread.DR5ConfigRecord().constData() + 4),
              0x45AB9DC2u); // the mark as the report reads it
    // The 424-byte record is two 4-byte words plus 416 bytes.
    EXPECT_EQ(s.thread.DR5ConfigRecord().mid(8), QByteArray(416, 0x5A));

    // The copies in the dive folder are the volume's files.
    EXPECT_EQ(readFile(home.storeFile(QStringLiteral("flash.data"))),
              readFile(s.dataFile(QStringLiteral("flash.data"))));
    EXPECT_EQ(readFile(home.storeFile(QStringLiteral("device.data"))),
              readFile(s.dataFile(QStringLiteral("device.data"))));

    // Progress: the total first, then 512-byte pages and the 1536 of the first dive.
    ASSERT_EQ(s.progressTotals.size(), 1);
    EXPECT_GT(s.progressTotals.first(), 0);
    EXPECT_EQ(s.progressBytes.first(), 0);
    // 1536 bytes is three 512-byte pages.
    EXPECT_EQ(s.progressBytes.at(1), 1536);
    for (const int bytes : s.progressBytes.mid(2))
        EXPECT_EQ(bytes, 512);
}

// The pages come from the local copy of the flash image: no read waits for a device to settle, even
// with the pauses a real device needs left on.
TEST(Dr5Download, LocalCopyIsReadWithoutPauses)
{
    TestHome home;
    Session s(fiveDives().build());
    s.thread.setPausesForTesting(true);
    s.run();
    EXPECT_EQ(s.thread.NewDives().size(), 5);
    EXPECT_EQ(s.lines.mid(s.lines.size() - 2), (QStringList{kClose, kClosed}));
    // No pause was taken, even though pauses are switched on.
    EXPECT_EQ(s.thread.PausedMs(), 0);
}

TEST(Dr5Download, StartTimeOfTheDeviceClockBecomesTheYear2000Clock)
{
    TestHome home;
    Dr5VolumeBuilder builder;
    X1LogBuilder log = exampleDive(1);
    // One hour after midnight UTC on 1 January 2000 should be stored as 3600.
    log.start(QDateTime(QDate(2000, 1, 1), QTime(1, 0), Qt::UTC));
    builder.addDive(log);
    Session s(builder.build());
    s.run();
    ASSERT_EQ(s.thread.NewDives().size(), 1);
    QByteArray bytes = readFile(home.storeFile(diveFileName(kSerial, 1, QDate(2000, 1, 1))));
    UnsealDiveStream(bytes);
    ASSERT_GE(bytes.size(), 300);
    // The index entry starts at byte 256, so the start time at offset 4 is at byte 260.
    EXPECT_EQ(LE::u32(bytes, 260), 3600u);
}

struct FailureCase
{
    // The name is used for the instance name and for PrintTo.
    const char *name;
    // Runs on the builder before the image is built.
    std::function<void(Dr5VolumeBuilder &)> change;
    std::function<void(Session &)> spoil; // after the volume is written
    QStringList lines;                    // expected in this order before the close lines
    // Whether the close-request line is expected before the closed line.
    bool closeRequest = true;
};

// This makes gtest print a failing case by its name.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class Dr5DownloadFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(Dr5DownloadFailure, EndsWithItsLinesAndSavesNothing)
{
    const FailureCase &c = GetParam();
    TestHome home;
    // Copies from an earlier transfer stay as they were when the volume cannot be read.
    writeFile(home.storeFile(QStringLiteral("flash.data")), "old flash");
    writeFile(home.storeFile(QStringLiteral("device.data")), "old device");
    Dr5VolumeBuilder builder = fiveDives();
    // Either hook may be empty, and a case sets only the one it needs.
    if (c.change)
        c.change(builder);
    Session s(builder.build());
    if (c.spoil)
        c.spoil(s);
    s.run();
    EXPECT_TRUE(s.thread.NewDives().isEmpty());
    QStringList expected = c.lines;
    if (c.closeRequest)
        expected << kClose;
    expected << kClosed;
    // Only the tail of the lines is compared, so the lines before the failure may differ from case
    // to case.
    EXPECT_EQ(s.lines.mid(s.lines.size() - expected.size()), expected);
    // No .nrdive file may appear in the store, even for dives that came before the failure.
    EXPECT_EQ(QDir(home.folders().storeFolder).entryList({QStringLiteral("*.nrdive")}), QStringList());
    // The session says why it ended: the failure line is its end reason.
    EXPECT_EQ(s.thread.EndReason(), c.lines.last());
}

INSTANTIATE_TEST_SUITE_P(
    Dr5Download, Dr5DownloadFailure,
    ::testing::Values(
        FailureCase{"FormatMark",
                    [](Dr5VolumeBuilder &b) { b.device(123456, "0107", 3, 0xF5AC); },
                    {},
                    {QStringLiteral("DR5 and Nereon information retrieved."),
                     QStringLiteral("ERROR:  File format fails checks, cannot proceed.")}},
        FailureCase{"Signature",
                    [](Dr5VolumeBuilder &b) { b.signature(0xFA30); },
                    {},
                    {QStringLiteral("DR5 s/n 123456  h/w v3  Nereon-DR5 v0107"),
                     QStringLiteral("ERROR:  DR5 flash memory signature is invalid.")}},
        FailureCase{"NoDives",
                    [](Dr5VolumeBuilder &b) { b.diveCount(0); },
                    {},
                    {QStringLiteral("ERROR:  No dives recorded in this DR5 memory.")}},
        FailureCase{"MissingFlashFile",
                    {},
                    [](Session &s) { QFile::remove(s.dataFile(QStringLiteral("flash.data"))); },
                    {QStringLiteral("Accessing DR5 file system...wait..."),
                     QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed.")}},
        // Only regular files of the sizes the device writes are read; nothing else is
        // waited on or read whole.
        FailureCase{"DeviceDataLinkedToDevZero",
                    {},
                    [](Session &s) {
                        QFile::remove(s.dataFile(QStringLiteral("device.data")));
                        // The link has the right name, but reading it whole would never end.
                        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"),
                                                s.dataFile(QStringLiteral("device.data"))));
                    },
                    {QStringLiteral("Accessing DR5 file system...wait..."),
                     QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed.")}},
        FailureCase{"FlashDataIsAPipe",
                    {},
                    [](Session &s) {
                        QFile::remove(s.dataFile(QStringLiteral("flash.data")));
                        // A named pipe would block a reader with no writer at the other end.
                        ASSERT_EQ(::mkfifo(QFile::encodeName(s.dataFile(QStringLiteral("flash.data"))), 0600),
                                  0);
                    },
                    {QStringLiteral("Accessing DR5 file system...wait..."),
                     QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed.")}},
        FailureCase{"FlashDataPastPage4096",
                    {},
                    [](Session &s) {
                        QFile file(s.dataFile(QStringLiteral("flash.data")));
                        // 4098 pages is more than the 4096 pages the flash can hold.
                        ASSERT_TRUE(file.resize(4098 * 512));
                    },
                    {QStringLiteral("Accessing DR5 file system...wait..."),
                     QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed.")}},
        FailureCase{"FlashDataWithAPartPage",
                    {},
                    [](Session &s) {
                        QFile file(s.dataFile(QStringLiteral("flash.data")));
                        // 100 bytes past whole pages leaves a page that is only partly there.
                        ASSERT_TRUE(file.resize(4096 * 512 + 100));
                    },
                    {QStringLiteral("Accessing DR5 file system...wait..."),
                     QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed.")}},
        FailureCase{"DeviceDataOfAnotherSize",
                    {},
                    [](Session &s) {
                        QFile file(s.dataFile(QStringLiteral("device.data")));
                        // The device file must have the exact size the device writes.
                        ASSERT_TRUE(file.resize(53));
                    },
                    {QStringLiteral("Accessing DR5 file system...wait..."),
                     QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed.")}},
        FailureCase{"ShortFlashFile",
                    {},
                    [](Session &s) {
                        QFile file(s.dataFile(QStringLiteral("flash.data")));
                        // The file passes the access checks but ends after page 2. Page reads then
                        // fail until the attempt limit is reached.
                        ASSERT_TRUE(file.resize(3 * 512));
                    },
                    {QStringLiteral("Failed to read page request - attempt #3"),
                     QStringLiteral("ERROR:  Too many read / write attempts.")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dr5Download, UnreadableVolumeLeavesTheEarlierCopies)
{
    TestHome home;
    writeFile(home.storeFile(QStringLiteral("flash.data")), "old flash");
    writeFile(home.storeFile(QStringLiteral("device.data")), "old device");
    Session s(fiveDives().build());
    // Removing flash.data makes the volume unreadable before anything is copied.
    QFile::remove(s.dataFile(QStringLiteral("flash.data")));
    s.run();
    EXPECT_EQ(readFile(home.storeFile(QStringLiteral("flash.data"))), QByteArray("old flash"));
    EXPECT_EQ(readFile(home.storeFile(QStringLiteral("device.data"))), QByteArray("old device"));
}

TEST(Dr5Download, ShortFlashFileReportsTheReadErrorWithCountZero)
{
    TestHome home;
    Session s(fiveDives().build());
    QFile file(s.dataFile(QStringLiteral("flash.data")));
    ASSERT_TRUE(file.resize(3 * 512));
    s.run();
    // There are three failed attempts, each logged with a count of zero.
    EXPECT_EQ(s.logs,
              QStringList(3, QStringLiteral("Data read error: Expected 512 bytes: Only read 0 bytes")));
}

TEST(Dr5Download, DiveThatDoesNotLoadBackEndsTheTransferWithItsReason)
{
    TestHome home;
    Dr5VolumeBuilder builder;
    builder.addDive(exampleDive(1));
    // Bytes 256 to 259 all zero: not a device log, so the saved file does not load.
    builder.addDive(exampleDive(2).version(0).surfacePressure(0));
    builder.addDive(exampleDive(3));
    Session s(builder.build());
    s.run();
    // Only dive 1 counts as new. Dive 2's file stays on disk, but the transfer stops there.
    ASSERT_EQ(s.thread.NewDives().size(), 1);
    const QString reason =
        QStringLiteral("Dive number 2 was saved as %1 but does not load back.").arg(fileFor(exampleDive(2)));
    // After a load failure, no close request comes before the closed line.
    EXPECT_EQ(s.lines.mid(s.lines.size() - 3),
              (QStringList{QStringLiteral("Reading data for dive number 2"), reason, kClosed}));
    EXPECT_EQ(s.thread.EndReason(), reason);
    EXPECT_TRUE(QFile::exists(home.storeFile(fileFor(exampleDive(2)))));
    // Dive 3 is never read once dive 2 fails.
    EXPECT_FALSE(QFile::exists(home.storeFile(fileFor(exampleDive(3)))));
}

struct StoreCase
{
    const char *name;
    // Dive numbers already in the store before the transfer.
    QList<int> stored;
    // Number of dives the device reports. Dives past 5 are added to the volume.
    int diveCount;
    // Dive numbers the transfer should save, in order.
    QList<int> downloaded;
    // A line the transfer must report for this case.
    QString line;
};

void PrintTo(const StoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class Dr5DownloadStore : public ::testing::TestWithParam<StoreCase>
{};

TEST_P(Dr5DownloadStore, DownloadsOnlyTheDivesAfterTheLastSavedOne)
{
    const StoreCase &c = GetParam();
    TestHome home;
    // The five example dives sit on the volume, and later numbers are added up to the count.
    Dr5VolumeBuilder builder = fiveDives();
    for (int n = 6; n <= c.diveCount; ++n)
        builder.addDive(X1FlashImageBuilder::exampleLog(n, 40));
    builder.diveCount(c.diveCount);
    for (int n : c.stored)
        writeFile(home.storeFile(diveFileName(kSerial, n, QDate(2020, 1, 1))),
                  X1FlashImageBuilder::exampleLog(n, 20).diveFile().bytes());
    Session s(builder.build());
    s.run();
    QList<int> saved;
    for (const TNewDiveUpload &d : s.thread.NewDives())
        saved.append(d.DiveNumber);
    EXPECT_EQ(saved, c.downloaded);
    EXPECT_TRUE(s.saw(c.line)) << c.line.toStdString();
    // No new dives: the bookmark page is not read.
    EXPECT_EQ(s.saw(QStringLiteral("Reading bookmark data.")), !c.downloaded.isEmpty());
    // The bookmark word keeps its zero start value when nothing is downloaded.
    EXPECT_EQ(LE::u32(s.thread.Bookmarks(), 0), c.downloaded.isEmpty() ? 0u : X1Pages::kBookmarksValid);
    EXPECT_TRUE(s.saw(QStringLiteral("Reading DR5 configuration details.")));
    EXPECT_EQ(s.lines.mid(s.lines.size() - 2), (QStringList{kClose, kClosed}));
}

INSTANTIATE_TEST_SUITE_P(
    Dr5Download, Dr5DownloadStore,
    ::testing::Values(
        StoreCase{"AllSaved", {1, 2, 3, 4, 5}, 5, {}, QStringLiteral("No new dives to download.")},
        StoreCase{"StoreAheadOfDevice",
                  {1, 2, 3, 4, 5, 6, 7},
                  5,
                  {1, 2, 3, 4, 5},
                  QStringLiteral("ERROR: Dives numbers saved on disk are higher than dives in DR5 "
                                 "memory (disk=7, DR5=5).")},
        StoreCase{"GapIsSkipped",
                  {1, 2, 4},
                  6,
                  {5, 6},
                  QStringLiteral("Last dive saved to disk for DR5 sn123456 is #004")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dr5Download, DataRingWrapContinuesAtTheFirstDataPage)
{
    TestHome home;
    Dr5VolumeBuilder builder;
    // Dive data starts 700 bytes before byte 3798 × 512 = 1944576.
    builder.dataPosition(3798LL * 512 - 700);
    // The first dive's samples run past the end of the data ring and continue at the first data
    // page.
    const X1LogBuilder first = X1FlashImageBuilder::exampleLog(1, 200); // 22-byte samples over the end
    const X1LogBuilder second = X1FlashImageBuilder::exampleLog(2, 10);
    builder.addDive(first);
    builder.addDive(second);
    Session s(builder.build());
    s.run();
    ASSERT_EQ(s.thread.NewDives().size(), 2);
    expectDecodesToLog(home.storeFile(fileFor(first)), first, s.thread.NewDives().at(0));
    // The second dive starts after the wrap and must still decode as built.
    expectDecodesToLog(home.storeFile(fileFor(second)), second, s.thread.NewDives().at(1));
}

TEST(Dr5Download, PinReplacesTheLeadingDigitsAndSetsTheSignature)
{
    TestHome home;
    Dr5VolumeBuilder builder = fiveDives();
    // The signature is 42 × 4 = 168, the value this volume needs for the transfer to accept PIN
    // 42.
    builder.signature(42 * 4);
    Session s(builder.build());
    s.thread.setPIN(42);
    s.run();
    // The PIN is put in front of the device's own serial.
    EXPECT_EQ(s.thread.SerialNumber(), QStringLiteral("42123456"));
    ASSERT_EQ(s.thread.NewDives().size(), 5);
    // The file name and the stored serial both use the PIN-prefixed serial.
    expectDecodesToLog(home.storeFile(fileFor(exampleDive(1), QStringLiteral("42123456"))), exampleDive(1),
                       s.thread.NewDives().first(), "42123456");
}

TEST(Dr5Download, KeySetComesFromTheSettings)
{
    TestHome home;
    Dr5KeySet keys = Dr5KeySet::defaults();
    keys.pageKeys = {1, 2, 0x30000003, 0xFFFFFFFF};
    // Page and device keys differ from the defaults, so the volume reads only with these keys.
    keys.deviceTable.fill(0x11);
    {
        Settings settings = Settings::openForWriting();
        // Decimal and hexadecimal are both accepted: 4294967295 and 0xFFFFFFFF are the same value.
        settings.writeString(QStringLiteral("DR5Keys/PageKeys"), QStringLiteral("1 2 0x30000003 4294967295"));
        // The hex string turns into bytes of 0x11 each, matching deviceTable.fill(0x11).
        settings.writeString(QStringLiteral("DR5Keys/DeviceTable"), QString(1024, u'1'));
    }
    {
        Session s(fiveDives().build(), keys);
        s.run();
        EXPECT_EQ(s.thread.NewDives().size(), 5);
    }
    // With the built-in keys the same volume does not even give a device record.
    {
        Settings settings = Settings::openForWriting();
        settings.deleteValue(QStringLiteral("DR5Keys/PageKeys"));
        settings.deleteValue(QStringLiteral("DR5Keys/DeviceTable"));
    }
    {
        // The volume is still written with the custom keys, but the thread now uses the built-in
        // set.
        Session s(fiveDives().build(), keys);
        s.run();
        EXPECT_TRUE(s.saw(QStringLiteral("ERROR:  File format fails checks, cannot proceed.")));
    }
    // The cases are too few keys, a value above 32 bits, and non-numbers. Each makes the setting
    // invalid.
    for (const QString &bad :
         {QStringLiteral("1 2 3"), QStringLiteral("1 2 3 0x100000000"), QStringLiteral("a b c d")}) {
        Settings::openForWriting().writeString(QStringLiteral("DR5Keys/DeviceKeys"), bad);
        // fromSettings returns no value for an invalid set.
        EXPECT_FALSE(Dr5KeySet::fromSettings().has_value()) << bad.toStdString();
        Session s(fiveDives().build());
        // The transfer refuses to start and saves nothing, whatever volume is found.
        s.run();
        EXPECT_TRUE(
            s.saw(QStringLiteral("ERROR:  The DR5 key set in the settings is not valid, cannot proceed.")));
        EXPECT_TRUE(s.thread.NewDives().isEmpty());
    }
}

TEST(Dr5Volume, SettingNamesTheVolume)
{
    TestHome home;
    QTemporaryDir volume;
    ASSERT_TRUE(QDir().mkpath(volume.path() + QStringLiteral("/.system/data")));
    // With no argument, FindDataVolume takes the folder from this setting.
    Settings::openForWriting().writeString(QString::fromLatin1(Dr5Volume::kVolumeSetting), volume.path());
    EXPECT_EQ(Dr5Volume::FindDataVolume(), volume.path());
    // The switch wins over the setting.
    EXPECT_EQ(Dr5Volume::FindDataVolume(home.path()), QString());
}

} // namespace
