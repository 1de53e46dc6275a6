/*
 * Checks the X1 link layer against an X1Simulator on a pseudo-terminal: start-string detection,
 * the handshake, page reads and writes with retries, checksum and short-read handling, open
 * failures and the deadline helper. LinkRig starts the simulator with a small flash image and
 * sends the link's log and stop check into its own fields. It points the environment at the
 * simulator's slave path, or for USB makes that path the only bridge device the USB layer sees.
 * Tests open the link, clear buffers, take the start string and send hello before any page
 * transfer. The simulator's fault settings choose how a page goes wrong, and the logged text and
 * per-attempt lines are compared word for word.
 */
#include "X1Link.h"
#include "SerialDevice.h"
#include "UsbXpress.h"
#include "WaitFor.h"
#include "X1FlashImageBuilder.h"
#include "X1Simulator.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <ostream>

// gtest finds this overload when a QString appears in a failed expectation, so the value is
// printed as quoted UTF-8 text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Each byte is (seed*31 + k*7) & 0xFF, so every seed gives a reproducible page that the
// simulator's reply can be compared with; for seed 5 and k = 2 the byte is 155 + 14 = 169.
QByteArray patternPage(int seed)
{
    // 528 bytes is the page length the link expects, as the short-read messages below show.
    QByteArray page(528, '\0');
    for (int k = 0; k < 528; ++k)
        page[k] = char((seed * 31 + k * 7) & 0xFF);
    return page;
}

// Pages 5 and 6 hold known patterns, so reads of those pages can be checked byte for byte against
// patternPage.
X1FlashImage smallImage()
{
    X1FlashImage image = X1FlashImageBuilder(1).build();
    image.pages.insert(5, patternPage(5));
    image.pages.insert(6, patternPage(6));
    return image;
}

// A link to a simulator on a pseudo-terminal, with the link's log and the transfer lines collected.
struct LinkRig
{
    // Owned through unique_ptr so the simulator lives exactly as long as the rig.
    std::unique_ptr<X1Simulator> sim;
    ISP_ENVIRONMENT env;
    QStringList log;
    QStringList lines;
    QElapsedTimer clock;
    // Below zero the stop check never fires; otherwise stopRequested turns true once the rig's
    // clock has run longer than this many milliseconds.
    int stopAfterMs = -1;

    // Start failure is only an EXPECT, so the test goes on and fails at its first link call. Both
    // environment callbacks capture this, so they write into this rig's fields for as long as it
    // lives.
    explicit LinkRig(X1SimConfig config = {}, bool usb = false, X1FlashImage image = smallImage())
    {
        sim = std::make_unique<X1Simulator>(std::move(image), std::move(config));
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        env.logWindow = [this](const QString &line) {
            log.append(line);
        };
        env.stopRequested = [this] {
            return stopAfterMs >= 0 && clock.elapsed() > stopAfterMs;
        };
        env.USB = usb;
        if (usb) {
            // In USB mode the simulator's pty is made the only bridge device, and the port name is
            // the literal "USB".
            UsbXpress::setBridgeDevicePathsForTesting(QStringList{sim->slavePath()});
            env.serial_port = "USB";
        } else {
            env.serial_port = sim->slavePath().toLocal8Bit();
        }
        // The clock starts after setup, so stopAfterMs counts from the end of construction.
        clock.start();
    }
    ~LinkRig()
    {
        // A link is closed only if one is open. The injected bridge list is then reset, so later
        // tests see the normal device list again.
        if (env.port)
            CloseLink(env);
        UsbXpress::setBridgeDevicePathsForTesting(std::nullopt);
    }

    // The && chain stops at the first failed step. The log is cleared even on success, so a test
    // sees only the messages of its page transfers.
    bool handshake()
    {
        QByteArray version, text;
        const bool ok = OpenLink(env) && ClearSerialPortBuffers(env) &&
                        ReceiveStartString(env, version, text) && SendHello(env, "01");
        log.clear();
        return ok;
    }
    // The buffer is sized to a full page before the first attempt, because ReadPageOnce writes
    // into data.data(). Every retry message from TransferPageWithRetries is collected in lines.
    bool readPage(int page, QByteArray &data)
    {
        data = QByteArray(528, '\0');
        return TransferPageWithRetries(
            env, [&] { return ReadPageOnce(env, page, data.data()); },
            [this](const QString &l) { lines.append(l); });
    }
    // Like readPage, but the lambda captures data by reference, so each retry resends the same
    // bytes.
    bool writePage(int page, const QByteArray &data)
    {
        return TransferPageWithRetries(
            env, [&] { return WritePageOnce(env, page, data.constData()); },
            [this](const QString &l) { lines.append(l); });
    }
};

// Page numbers are padded to four digits and longer numbers are kept whole. 528 bytes of 0xFF are
// expected to sum to 528 * 255 = 134640.
TEST(X1Wire, PageRequestTextAndChecksum)
{
    EXPECT_EQ(X1Wire::pageRequest(2), QByteArray("PAGE0002"));
    EXPECT_EQ(X1Wire::pageRequest(8888), QByteArray("PAGE8888"));
    EXPECT_EQ(X1Wire::pageRequest(12345), QByteArray("PAGE12345"));
    QByteArray page(528, char(0xFF));
    EXPECT_EQ(X1Wire::pageChecksum(page), 528u * 255u);
}

TEST(X1Link, ComPortNamesMapToTheSerialDevices)
{
    // COMn maps to /dev/ttyS(n-1), case does not matter, and a path that is already a device path
    // passes through unchanged.
    EXPECT_EQ(SerialDevice::devicePath(QStringLiteral("COM5")), QStringLiteral("/dev/ttyS4"));
    EXPECT_EQ(SerialDevice::devicePath(QStringLiteral("com1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialDevice::devicePath(QStringLiteral("/dev/pts/7")), QStringLiteral("/dev/pts/7"));
}

// startText is what the simulator announces. garbageFirst puts line noise ahead of it, accepted is
// the expected result, and version is what ReceiveStartString should return.
struct StartCase
{
    const char *name;
    QByteArray startText;
    bool garbageFirst;
    bool accepted;
    QByteArray version;
};

class StartSequence : public ::testing::TestWithParam<StartCase>
{};

// The start text is sent once in the test's window. The 1500 ms stop ends the wait when it is
// rejected. On acceptance the link must also leave env.startHeld at zero.
TEST_P(StartSequence, IsTakenOnlyWhenAChunkBeginsWithTheStartByteAndHoldsTwentyThreeBytes)
{
    const StartCase &c = GetParam();
    X1SimConfig config;
    config.startText = c.startText;
    config.faults.garbageBeforeStart = c.garbageFirst;
    config.beaconIntervalMs = 60000; // announce once
    LinkRig rig(config);
    rig.stopAfterMs = 1500;
    ASSERT_TRUE(OpenLink(rig.env));
    QByteArray version, text;
    EXPECT_EQ(ReceiveStartString(rig.env, version, text), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(text, c.startText);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(rig.log, QStringList{QStringLiteral("Start string received.\n")});
        EXPECT_EQ(rig.env.startHeld, 0);
    } else {
        EXPECT_EQ(rig.log, QStringList{QStringLiteral("No start string received.\n")});
    }
}

// The version is always the last four characters of the start text, even when they are not digits,
// as "ab9Z" shows. The last case's text is one character shorter than the others.
INSTANTIATE_TEST_SUITE_P(
    X1Link, StartSequence,
    ::testing::Values(StartCase{"TwentyThreeBytes", "NEREON-X1 DATALOG 0102", false, true, "0102"},
                      StartCase{"AfterLineNoise", "NEREON-X1 DATALOG 0102", true, true, "0102"},
                      StartCase{"VersionIsTheLastFourCharacters", "NEREON-X1 LOG VER ab9Z", false, true,
                                "ab9Z"},
                      // With 22 bytes the wait never completes: the sequence is kept waiting for more.
                      StartCase{"TwentyTwoBytes", "NEREON-X1 DATALOG 010", false, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// With no start sequence, the wait ends through the 800 ms stop request. The 5000 ms bound shows
// the stop request, not some longer timeout, is what ends the wait.
TEST(X1Link, NoStartSequenceEndsWhenTheTransferIsStopped)
{
    X1SimConfig config;
    config.faults.noStartSequence = true;
    LinkRig rig(config);
    rig.stopAfterMs = 800;
    ASSERT_TRUE(OpenLink(rig.env));
    QByteArray version, text;
    EXPECT_FALSE(ReceiveStartString(rig.env, version, text));
    EXPECT_LT(rig.clock.elapsed(), 5000);
    EXPECT_EQ(rig.log, QStringList{QStringLiteral("No start string received.\n")});
}

// The same exchange runs over both transports. Each iteration builds a fresh rig, so the
// destructor resets the USB override before the next one.
TEST(X1Link, ReadsPagesOverASerialPortAndOverTheUsbLayer)
{
    for (bool usb : {false, true}) {
        LinkRig rig({}, usb);
        ASSERT_TRUE(rig.handshake()) << usb;
        QByteArray data;
        ASSERT_TRUE(rig.readPage(5, data));
        EXPECT_EQ(data, patternPage(5));
        ASSERT_TRUE(rig.readPage(8888, data));
        EXPECT_EQ(data.mid(8, 4), QByteArray("0512"));
        EXPECT_TRUE(rig.lines.isEmpty());
        EXPECT_TRUE(rig.log.filter(QStringLiteral("error"), Qt::CaseInsensitive).isEmpty());
        // The close request is recorded by the simulator as page 9999. waitFor polls until the
        // simulator has logged three requests before the list is compared.
        EXPECT_TRUE(SendPageRequest(rig.env, X1Wire::kClosePage));
        EXPECT_TRUE(CloseLink(rig.env));
        EXPECT_TRUE(waitFor([&] { return rig.sim->requests().size() >= 3; }));
        EXPECT_EQ(rig.sim->requests(), (QList<int>{5, 8888, 9999}));
    }
}

// The first delivery of page 5 carries a checksum one higher than the data's sum. It is logged as
// two 8-digit uppercase hex values, retried once, and the simulator sees page 5 requested twice.
TEST(X1Link, ChecksumMismatchIsLoggedInHexAndRetried)
{
    X1SimConfig config;
    config.faults.badChecksum.insert(5, 1);
    LinkRig rig(config);
    ASSERT_TRUE(rig.handshake());
    QByteArray data;
    ASSERT_TRUE(rig.readPage(5, data));
    EXPECT_EQ(data, patternPage(5));
    const quint32 sum = X1Wire::pageChecksum(patternPage(5));
    EXPECT_EQ(rig.log, QStringList{QString::asprintf("Checksum fail: Delivered = %08X  Recheck = %08X\n",
                                                     sum + 1, sum)});
    EXPECT_EQ(rig.lines, QStringList{QStringLiteral("Failed to read page request - attempt #1")});
    EXPECT_EQ(rig.sim->requests(), (QList<int>{5, 5}));
}

// The first delivery of page 5 is one byte short (527 of 528). The checksum bytes are still read,
// so the retry and the following read of page 6 stay aligned.
TEST(X1Link, ShortPageIsCountedAndTheChecksumStillConsumed)
{
    X1SimConfig config;
    config.faults.shortPage.insert(5, 1);
    LinkRig rig(config);
    ASSERT_TRUE(rig.handshake());
    QByteArray data;
    ASSERT_TRUE(rig.readPage(5, data));
    EXPECT_EQ(data, patternPage(5));
    ASSERT_GE(rig.log.size(), 1);
    EXPECT_EQ(rig.log.first(), QStringLiteral("Data read error: Expected 528 bytes: Only read 527 bytes\n"));
    EXPECT_EQ(rig.lines, QStringList{QStringLiteral("Failed to read page request - attempt #1")});
    // The link stays in step: the next page arrives whole.
    ASSERT_TRUE(rig.readPage(6, data));
    EXPECT_EQ(data, patternPage(6));
}

// Three bad deliveries use up every attempt: three numbered lines and then the give-up line. The
// log holds one checksum message per attempt.
TEST(X1Link, ThreeFailuresGiveUp)
{
    X1SimConfig config;
    config.faults.badChecksum.insert(5, 3);
    LinkRig rig(config);
    ASSERT_TRUE(rig.handshake());
    QByteArray data;
    EXPECT_FALSE(rig.readPage(5, data));
    EXPECT_EQ(rig.lines, (QStringList{QStringLiteral("Failed to read page request - attempt #1"),
                                      QStringLiteral("Failed to read page request - attempt #2"),
                                      QStringLiteral("Failed to read page request - attempt #3"),
                                      QStringLiteral("ERROR:  Too many read / write attempts.")}));
    EXPECT_EQ(rig.log.size(), 3);
}

// With the device silent from the first page, ReadPageOnce returns 1 here. It logs a zero-byte
// short read twice, once for the 528 data bytes and once for the 4 checksum bytes.
TEST(X1Link, SilentDeviceGivesShortReadLines)
{
    X1SimConfig config;
    config.faults.silenceAfterPages = 0;
    LinkRig rig(config);
    ASSERT_TRUE(rig.handshake());
    QByteArray data(528, '\0');
    EXPECT_EQ(ReadPageOnce(rig.env, 5, data.data()), 1);
    ASSERT_GE(rig.log.size(), 2);
    EXPECT_EQ(rig.log.at(0), QStringLiteral("Data read error: Expected 528 bytes: Only read 0 bytes\n"));
    EXPECT_EQ(rig.log.at(1), QStringLiteral("Data read error: Expected 4 bytes: Only read 0 bytes\n"));
}

// The first write gets a wrong acknowledgement. That attempt fails with only the retry line and
// nothing in the log, and the second attempt stores the page in the simulator.
TEST(X1Link, WrongAcknowledgementFailsTheAttemptSilently)
{
    X1SimConfig config;
    config.faults.wrongAckTimes = 1;
    LinkRig rig(config);
    ASSERT_TRUE(rig.handshake());
    const QByteArray page = patternPage(42);
    ASSERT_TRUE(rig.writePage(X1Wire::kUploadPage, page));
    EXPECT_EQ(rig.lines, QStringList{QStringLiteral("Failed to read page request - attempt #1")});
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(waitFor([&] { return rig.sim->writtenPages().contains(X1Wire::kUploadPage); }));
    EXPECT_EQ(rig.sim->writtenPages().value(X1Wire::kUploadPage), page);
}

// A missing device path is reported with errno 2 (ENOENT on Linux). An empty injected bridge list
// makes USB opening fail with its own message. The override is reset at the end.
TEST(X1Link, OpenFailuresAreLogged)
{
    ISP_ENVIRONMENT env;
    QStringList log;
    env.logWindow = [&](const QString &line) {
        log.append(line);
    };
    env.serial_port = "/nonexistent/tty";
    EXPECT_FALSE(OpenLink(env));
    EXPECT_EQ(log, QStringList{QStringLiteral("Can't open COM-Port /nonexistent/tty ! - Error: 2\n")});

    log.clear();
    UsbXpress::setBridgeDevicePathsForTesting(QStringList());
    env.USB = true;
    env.serial_port = "USB";
    EXPECT_FALSE(OpenLink(env));
    EXPECT_EQ(log, QStringList{QStringLiteral("Can't open USB device !\n")});
    UsbXpress::setBridgeDevicePathsForTesting(std::nullopt);
}

// A zero-length deadline is closed at once. A 50 ms one is open right away and closed after an 80
// ms sleep.
TEST(X1Link, DeadlineClosesAfterItsTime)
{
    ISP_ENVIRONMENT env;
    SetDeadline(env, 0);
    EXPECT_FALSE(DeadlineOpen(env));
    SetDeadline(env, 50);
    EXPECT_TRUE(DeadlineOpen(env));
    QThread::msleep(80);
    EXPECT_FALSE(DeadlineOpen(env));
}

} // namespace
