/*
 * Tests USB driver detection and preparation against a fake sysfs tree kept in a temporary
 * directory and a fake bus of CP210x bridges that records every request sent to a plugged-in
 * bridge. The first tests read the driver state from sysfs and from an installed udev rules file.
 * Next comes the table of rules for when the install-drivers option shows. The fixture's
 * UsbDriverChecks is then taken through finding the attachment, reprogramming an EA60 bridge to an
 * attachment ID, copying the driver files once per run and running the installer. The installer
 * runs through a replaceable program runner, so no real process starts.
 */
#include "UsbDriverChecks.h"
#include "Cp210xManufacturing.h"
#include "InstallerCommand.h"
#include "TestFiles.h"
#include "UsbFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every path the checker sees lives under one temporary directory per test: the sysfs root, the
// drivers download folder, the temp folder and the system root.
struct UsbDrivers : ::testing::Test
{
    QTemporaryDir dir;
    // Members are built in declaration order, so dir must stay declared above sysfs, whose root is
    // taken from dir.
    FakeSysfs sysfs{dir.filePath(QStringLiteral("sys"))};
    FakeCp210xBusInstalled usb;

    QString systemRoot() const { return dir.filePath(QStringLiteral("root")); }

    // The order is sysfs root, drivers folder, temp folder, system root. The folders end in a
    // slash so tests can append a file name directly, as folder + "cradlekit64".
    UsbDriverChecks::Places places() const
    {
        return {sysfs.root(), dir.filePath(QStringLiteral("dl/X1_USB_Driver/")),
                dir.filePath(QStringLiteral("tmp/")), systemRoot()};
    }
    // The checker is given the installer name "cradlekit64" and the rules name
    // "60-nereon-x1.rules". The files list maps a source path to one of those names and is empty
    // unless a test copies files.
    std::unique_ptr<UsbDriverChecks> checks(QList<DriverFile> files = {})
    {
        return std::make_unique<UsbDriverChecks>(places(), files, QStringLiteral("cradlekit64"),
                                                 QStringLiteral("60-nereon-x1.rules"));
    }
};

// The three bridges cover the three cases: bound to cp210x (installed), bound to nothing (known
// without driver), bound to usbfs (installed but the wrong service).
TEST_F(UsbDrivers, DriverStateFromTheDeviceTree)
{
    sysfs.addBridge(QStringLiteral("1-1"), 0xEA60, QStringLiteral("cp210x"));
    sysfs.addBridge(QStringLiteral("1-2"), 0xEA61, QString());
    sysfs.addBridge(QStringLiteral("1-3"), 0xEA62, QStringLiteral("usbfs"));
    // Another vendor's device with the same product ID is no instance.
    TestFiles::write(sysfs.root() + QStringLiteral("/bus/usb/devices/2-1/idVendor"), "1234\n");
    // Vendor 1234 is not 10c4, so this ea61 entry must not count as an EA61 instance.
    TestFiles::write(sysfs.root() + QStringLiteral("/bus/usb/devices/2-1/idProduct"), "ea61\n");

    const DriverState state = readDriverState(sysfs.root(), systemRoot());
    EXPECT_TRUE(state.ea60.driverInstalled);
    EXPECT_FALSE(state.ea60.wrongService);
    EXPECT_FALSE(state.ea60.knownWithoutDriver);
    EXPECT_FALSE(state.ea61.driverInstalled);
    EXPECT_TRUE(state.ea61.knownWithoutDriver);
    EXPECT_TRUE(state.ea62.driverInstalled);
    EXPECT_TRUE(state.ea62.wrongService);
    EXPECT_TRUE(state.anyDriverInstalled());

    // A second instance with a driver clears "known without driver".
    sysfs.addBridge(QStringLiteral("1-4"), 0xEA61, QStringLiteral("cp210x"));
    // EA61 now has one instance without a driver and one with; installed wins and the "known
    // without driver" flag drops.
    const DriverState later = readDriverState(sysfs.root(), systemRoot());
    EXPECT_TRUE(later.ea61.driverInstalled);
    EXPECT_FALSE(later.ea61.knownWithoutDriver);

    // A sysfs root that does not exist reads as no driver at all rather than as an error.
    EXPECT_FALSE(readDriverState(dir.filePath(QStringLiteral("nothing")), systemRoot()).anyDriverInstalled());
}

TEST_F(UsbDrivers, InstalledRulesAreTheDriverWithNothingPluggedIn)
{
    // NRDLM_UDEV_RULES names the rules file shipped with the build; it must cover both attachment
    // IDs but not the bare EA60 bridge.
    const QByteArray rules = TestFiles::read(QStringLiteral(NRDLM_UDEV_RULES));
    ASSERT_FALSE(rules.isEmpty());
    EXPECT_TRUE(rulesServe(rules, 0xEA61));
    EXPECT_TRUE(rulesServe(rules, 0xEA62));
    EXPECT_FALSE(rulesServe(rules, 0xEA60));
    EXPECT_FALSE(rulesServe("# ATTR{new_id}=\"10c4 ea61\"\n", 0xEA61)); // a comment serves nothing

    // Nothing plugged in, no rules: no driver.
    EXPECT_TRUE(noDriverInstalled(readDriverState(sysfs.root(), systemRoot())));
    // The loop writes /usr/lib first and leaves it there. On the second pass both files exist and
    // the /etc path is expected, so /etc takes precedence over /usr/lib.
    for (const char *folder : {"/usr/lib/udev/rules.d/", "/etc/udev/rules.d/"}) {
        const QString path = systemRoot() + QLatin1String(folder) + kRulesFileName;
        ASSERT_TRUE(TestFiles::write(path, rules));
        EXPECT_EQ(installedRulesFile(systemRoot()), path);
        const DriverState state = readDriverState(sysfs.root(), systemRoot());
        EXPECT_TRUE(state.ea61.driverInstalled);
        EXPECT_TRUE(state.ea62.driverInstalled);
        EXPECT_FALSE(noDriverInstalled(state));
        // With both IDs served by rules and nothing plugged in (pid 0), the install option stays
        // hidden.
        EXPECT_FALSE(installDriversVisible(state, 0));
        // The attachment is merely not plugged in: the cable is what is missing.
        EXPECT_TRUE(attachmentMissing(state, false, 0));
    }

    // A plugged-in attachment that another driver holds is still found out.
    sysfs.addBridge(QStringLiteral("1-1"), 0xEA61, QStringLiteral("usbfs"));
    // Rules alone would call EA61 installed; the usbfs binding on the plugged-in bridge must still
    // mark it as the wrong service and show the option for that pid.
    const DriverState held = readDriverState(sysfs.root(), systemRoot());
    EXPECT_TRUE(held.ea61.wrongService);
    EXPECT_TRUE(installDriversVisible(held, 0xEA61));
}

// Read row by row: a missing driver for either ID shows the option whatever is plugged in
// (onlyEa62 with EA62). A wrong service shows it when nothing is plugged in or when the held ID is
// the one plugged in. For ea62Wrong that means pid 0 and EA62 show and EA61 hides.
TEST(InstallDriversVisible, Rules)
{
    DriverState bothFine;
    bothFine.ea61.driverInstalled = bothFine.ea62.driverInstalled = true;
    DriverState onlyEa62 = bothFine;
    onlyEa62.ea61.driverInstalled = false;
    DriverState ea62Wrong = bothFine;
    ea62Wrong.ea62.wrongService = true;

    const struct
    {
        DriverState state;
        std::uint16_t pid;
        bool visible;
    } cases[] = {
        {DriverState{}, 0, true},   {DriverState{}, 0xEA61, true}, {bothFine, 0, false},
        {bothFine, 0xEA61, false},  {onlyEa62, 0xEA62, true},      {ea62Wrong, 0, true},
        {ea62Wrong, 0xEA61, false}, {ea62Wrong, 0xEA62, true},
    };
    // The pid is streamed into the failure message so a failing row can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(installDriversVisible(c.state, c.pid), c.visible) << c.pid;
}

// With an empty sysfs and an empty bus, nothing is detected and no check reports a fault.
TEST_F(UsbDrivers, NoAttachmentIsFoundAndNothingIsWrong)
{
    auto checker = checks();
    EXPECT_FALSE(checker->FindAttachment());
    EXPECT_EQ(checker->detectedPid(), 0);
    EXPECT_FALSE(checker->AttachmentPidWrong());
    EXPECT_FALSE(checker->AttachmentDriverWrong());
    EXPECT_TRUE(attachmentMissing(checker->state(), false, 0));
}

// One EA60 bridge with the cp210x driver is plugged in. Reprogramming must send exactly three
// vendor requests, reset once and leave the bridge closed.
TEST_F(UsbDrivers, SerialBridgeIsReprogrammedToTheAttachment)
{
    sysfs.addBridge(QStringLiteral("1-1"), 0xEA60, QStringLiteral("cp210x"));
    auto bridge = usb.plugIn(0xEA60);
    auto checker = checks();
    ASSERT_TRUE(checker->AttachmentPidWrong());
    EXPECT_EQ(checker->detectedPid(), 0xEA60);

    std::uint16_t pid = 0;
    ASSERT_TRUE(checker->ReprogramAttachment(pid));
    EXPECT_EQ(pid, 0xEA61); // neither attachment ID has a driver yet
    ASSERT_EQ(bridge->requests.size(), 3u);
    EXPECT_EQ(bridge->requests[0].request, 0xFF);
    EXPECT_EQ(bridge->requests[0].value, Cp210x::kRegProductId);
    EXPECT_EQ(bridge->requests[0].index, 0xEA61);
    EXPECT_EQ(bridge->requests[1].value, Cp210x::kRegSerialNumber);
    // A USB string descriptor: the length byte 0x0A is 2 header bytes plus 4 UTF-16LE characters
    // of 2 bytes each, then type 0x03, then "0001".
    EXPECT_EQ(bridge->requests[1].data, QByteArray("\x0A\x03"
                                                   "0\0"
                                                   "0\0"
                                                   "0\0"
                                                   "1\0",
                                                   10));
    EXPECT_EQ(bridge->requests[2].value, Cp210x::kRegProductString);
    const QString product = QStringLiteral("Dodozavirur X1 Multifunction Attachment");
    // Same descriptor layout for the product name: the length byte is 2 plus two bytes per
    // character.
    QByteArray expected(1, char(2 + 2 * product.size()));
    expected.append('\x03');
    for (QChar c : product)
        expected.append(char(c.unicode())).append('\0');
    EXPECT_EQ(bridge->requests[2].data, expected);
    EXPECT_EQ(bridge->resets, 1);
    EXPECT_FALSE(bridge->opened);

    // After the reset, the checker finds the attachment under its new ID.
    ASSERT_TRUE(checker->FindAttachment());
    EXPECT_EQ(checker->detectedPid(), 0xEA61);
}

// EA62 already has a cp210x-bound instance in sysfs, so EA62 is chosen over EA61 and written into
// the bridge.
TEST_F(UsbDrivers, ReprogrammingTakesTheAttachmentIdThatHasADriver)
{
    sysfs.addBridge(QStringLiteral("1-1"), 0xEA62, QStringLiteral("cp210x"));
    auto bridge = usb.plugIn(0xEA60);
    std::uint16_t pid = 0;
    ASSERT_TRUE(checks()->ReprogramAttachment(pid));
    EXPECT_EQ(pid, 0xEA62);
    EXPECT_EQ(bridge->pid, 0xEA62);
}

// With two EA60 bridges on the bus, the call still succeeds but neither bridge receives any
// request.
TEST_F(UsbDrivers, TwoBridgesAreLeftAlone)
{
    auto first = usb.plugIn(0xEA60);
    auto second = usb.plugIn(0xEA60);
    std::uint16_t pid = 0;
    EXPECT_TRUE(checks()->ReprogramAttachment(pid));
    EXPECT_TRUE(first->requests.empty());
    EXPECT_TRUE(second->requests.empty());
}

// The pid starts at 0xEA61 and the fake fails every request. The result is false, no reset is sent
// and the bridge is closed again.
TEST_F(UsbDrivers, AFailedRequestIsAFailedReprogramming)
{
    auto bridge = usb.plugIn(0xEA60);
    bridge->failRequests = true;
    std::uint16_t pid = 0xEA61;
    EXPECT_FALSE(checks()->ReprogramAttachment(pid));
    EXPECT_EQ(bridge->resets, 0);
    EXPECT_FALSE(bridge->opened);
}

// The inner block ends the checker's life; the drivers folder must be gone once it is destroyed.
TEST_F(UsbDrivers, DriverFilesAreWrittenOnceAndRemovedAtTheEnd)
{
    const QString source = dir.filePath(QStringLiteral("package.rules"));
    TestFiles::write(source, "rules");
    const QString folder = places().driversFolder;
    {
        auto checker =
            checks({{source, QStringLiteral("60-nereon-x1.rules")}, {source, QStringLiteral("cradlekit64")}});
        ASSERT_TRUE(checker->CopyDriverFiles());
        EXPECT_EQ(TestFiles::read(folder + QStringLiteral("60-nereon-x1.rules")), "rules");
        // The installer copy must come out executable; the rules copy is checked by content only.
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("cradlekit64")).isExecutable());
        TestFiles::write(folder + QStringLiteral("60-nereon-x1.rules"), "changed");
        // A second copy in the same run leaves the edited file alone, as the "changed" read below
        // shows.
        checker->CopyDriverFiles(); // once per run
        EXPECT_EQ(TestFiles::read(folder + QStringLiteral("60-nereon-x1.rules")), "changed");
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The runner captures by reference, so exitCode is read at each call; setting it to 1 further down
// makes the root run fail.
TEST_F(UsbDrivers, InstallerRunsWithAnArgumentListAndItsExitCodeCounts)
{
    auto checker = checks();
    QString program;
    QStringList arguments;
    QString working;
    int exitCode = 0;
    checker->setProgramRunner([&](const QString &p, const QStringList &a, const QString &w) {
        program = p;
        arguments = a;
        working = w;
        return exitCode;
    });
    const QString folder = places().driversFolder;

    checker->setRunningAsRoot(false);
    // Without root, an EA60 request is refused before any program starts, so program stays empty.
    EXPECT_FALSE(checker->RunDriverInstaller(0xEA60, 620, 300));
    EXPECT_TRUE(program.isEmpty()); // nothing started

    // Without root, pkexec runs with the installer as its first argument. After it come the device
    // ID (-d, pid in upper-case hex), the rules path (-i) and the two coordinates as -x and -y.
    ASSERT_TRUE(checker->RunDriverInstaller(0xEA61, 620, 300));
    EXPECT_EQ(program, QStringLiteral("pkexec"));
    EXPECT_EQ(arguments,
              (QStringList{folder + QStringLiteral("cradlekit64"), QStringLiteral("-dUSB\\Vid_10C4&Pid_EA61"),
                           QStringLiteral("-i") + folder + QStringLiteral("60-nereon-x1.rules"),
                           QStringLiteral("-x620"), QStringLiteral("-y300")}));
    EXPECT_EQ(working, folder);

    checker->setRunningAsRoot(true);
    exitCode = 1;
    // As root the installer itself is the program. A nonzero exit code fails the call, and a
    // negative coordinate is passed verbatim as "-x-5".
    EXPECT_FALSE(checker->RunDriverInstaller(0xEA62, -5, 7));
    EXPECT_EQ(program, folder + QStringLiteral("cradlekit64"));
    EXPECT_EQ(arguments.first(), QStringLiteral("-dUSB\\Vid_10C4&Pid_EA62"));
    // mid(2) skips the -d and -i arguments and keeps the coordinates.
    EXPECT_EQ(arguments.mid(2), (QStringList{QStringLiteral("-x-5"), QStringLiteral("-y7")}));
}

// No runner is set and no driver files were copied, so the installer cannot start and the call
// fails.
TEST_F(UsbDrivers, AnInstallerThatCannotStartIsAFailure)
{
    auto checker = checks();
    checker->setRunningAsRoot(true);
    EXPECT_FALSE(checker->RunDriverInstaller(0xEA61, 0, 0)); // the file was never written
}

} // namespace
