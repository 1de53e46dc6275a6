/*
 * Tests the driver-installer pieces: the switch parser, the failure texts for error codes,
 * DeviceInstaller working on temporary files, what the 64-bit runner reports, the installer
 * program started as a process, and the installer window's status text. The Installation fixture
 * sets up a temporary rules folder, a fake device tree with the serial driver loaded, and a
 * control path that places() creates when udev is to seem running. Each test then builds a
 * DeviceInstaller from those places. statusAfterInstall shows a window and waits for its installed
 * signal, so the text it reads is the final one.
 */
#include "CradleKit64.h"
#include "CradleKitTexts.h"
#include "CradleKitWindow.h"
#include "DeviceInstaller.h"
#include "InstallerCommandLine.h"
#include "TestFiles.h"
#include "UsbFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The hardware id in the form the -d switch passes it.
const QString kHardwareId = QStringLiteral("USB\\Vid_10C4&Pid_EA61");

// The rules file's path is fixed at build time through NRDLM_RULES_FILE.
QString rulesSource()
{
    return QStringLiteral(NRDLM_RULES_FILE);
}

TEST(InstallerCommandLine, SwitchesLastOccurrenceCaseAndNumbers)
{
    // The cases show that switch letters ignore case and order and that a repeated switch keeps
    // its last value. Only a leading dash counts, so /dA is ignored. A non-numeric -x gives 0, and
    // -y takes a sign.
    const struct
    {
        QStringList arguments;
        QString hardwareId;
        QString infPath;
        std::optional<int> x;
        std::optional<int> y;
    } cases[] = {
        {{QStringLiteral("-dA"), QStringLiteral("-iB"), QStringLiteral("-x620"), QStringLiteral("-y300")},
         QStringLiteral("A"),
         QStringLiteral("B"),
         620,
         300},
        {{QStringLiteral("-y5"), QStringLiteral("-x7"), QStringLiteral("-IB"), QStringLiteral("-DA")},
         QStringLiteral("A"),
         QStringLiteral("B"),
         7,
         5},
        {{QStringLiteral("-dA"), QStringLiteral("-dC"), QStringLiteral("-iB"), QStringLiteral("-iD")},
         QStringLiteral("C"),
         QStringLiteral("D"),
         std::nullopt,
         std::nullopt},
        {{QStringLiteral("-xabc"), QStringLiteral("other"), QStringLiteral("/dA"), QStringLiteral("-y-12")},
         QString(),
         QString(),
         0,
         -12},
    };
    for (const auto &c : cases) {
        const InstallerCommandLine line = InstallerCommandLine::parse(c.arguments);
        EXPECT_EQ(line.hardwareId, c.hardwareId) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.infPath, c.infPath);
        EXPECT_EQ(line.x, c.x);
        EXPECT_EQ(line.y, c.y);
    }
    // withoutQuotes drops a surrounding pair of quotes and a lone trailing quote, and "\"\""
    // becomes empty.
    EXPECT_EQ(withoutQuotes(QStringLiteral("\"USB\\Vid_10C4&Pid_EA61\"")), kHardwareId);
    EXPECT_EQ(withoutQuotes(QStringLiteral("USB\"")), QStringLiteral("USB"));
    EXPECT_EQ(withoutQuotes(QStringLiteral("\"\"")), QString());
}

TEST(CradleKitTexts, FailureCodes)
{
    using namespace CradleKitTexts;
    // Only the error code picks the text. Code 2 embeds the path in quotes after a CRLF, and codes
    // not listed fall back to the manual-install text.
    const struct
    {
        std::uint32_t error;
        QString text;
    } cases[] = {
        {2, QStringLiteral("Unable to locate file:\r\n\"/p/x.rules\"")},
        {5, QStringLiteral("User must be member of Administator group to install drivers.")},
        {259, QStringLiteral("This driver is not a newer version than the current installed driver.")},
        {1004, QStringLiteral("Parameters are reported as invalid.")},
        {0xE000020B, QStringLiteral("Matching device ID to driver set not found.  Plug in USB device.")},
        {0xE0000235,
         QStringLiteral(
             "Cannot use a 32bit program to install 64bit drivers - use the 64bit version installer.")},
        {0xE0000003, QStringLiteral("Unknown error - proceed with a manual install.")},
        {29, QStringLiteral("Unknown error - proceed with a manual install.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureDetail(c.error, QStringLiteral("/p/x.rules")), c.text) << c.error;
}

// A rules folder, a device tree with the cp210x driver loaded, and a udev that may or may not run.
struct Installation : ::testing::Test
{
    // Every path the tests use lives in this folder, which goes away with the fixture.
    QTemporaryDir dir;
    FakeSysfs sysfs{dir.filePath(QStringLiteral("sys"))};
    QString rules = dir.filePath(QStringLiteral("rules.d/"));
    // Each run of the udevadm script appends its arguments here as one line, so the test can check
    // calls and their order.
    QString udevLog = dir.filePath(QStringLiteral("udevadm.log"));

    void SetUp() override
    {
        // The rules folder must exist beforehand, because the installer only writes into an
        // existing one, as the access-denied case below shows.
        QDir().mkpath(rules);
        sysfs.loadCp210xDriver();
    }
    // udevadm stands in as a script that writes down its arguments and ends with the given code.
    DeviceInstaller::Places places(bool udevRunning, int udevExitCode = 0)
    {
        // Fields in order: rules folder, device tree root, udev control path and the udevadm
        // program.
        DeviceInstaller::Places p{rules, sysfs.root(), dir.filePath(QStringLiteral("control")),
                                  dir.filePath(QStringLiteral("udevadm"))};
        // Only an existing control file means udev is running. The file stays in dir, so tests
        // that want udev stopped must remove it.
        if (udevRunning)
            TestFiles::touch(p.udevControl);
        // The script appends its arguments to the log and exits with udevExitCode, which lets a
        // test make the rule reload fail.
        TestFiles::write(p.udevadm, QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit %2\n")
                                        .arg(udevLog)
                                        .arg(udevExitCode)
                                        .toUtf8());
        // The owner execute bit lets the installer run the script.
        QFile::setPermissions(p.udevadm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    }
};

TEST_F(Installation, PackageGoesIntoTheRulesFolderAndTheDriverLearnsTheIds)
{
    DeviceInstaller installer(places(true));
    // reboot starts true so the test shows that the call clears it.
    bool reboot = true;
    ASSERT_TRUE(installer.DiInstallDriver(rulesSource(), DeviceInstaller::DIIRFLAG_FORCE_INF, &reboot));
    EXPECT_FALSE(reboot);
    const QString installed = rules + QStringLiteral("60-nereon-x1.rules");
    EXPECT_EQ(TestFiles::read(installed), TestFiles::read(rulesSource()));
    // Other users may read the installed rules but not write them.
    EXPECT_EQ(QFile::permissions(installed) & (QFile::ReadOther | QFile::WriteOther), QFile::ReadOther);
    // Both product ids are written to the driver's new-id file, one line each.
    EXPECT_EQ(TestFiles::read(sysfs.newIdPath()), "10c4 ea61\n10c4 ea62\n");
    // The rules are reloaded first, then add events are triggered for USB devices of the vendor.
    EXPECT_EQ(TestFiles::read(udevLog), "control --reload-rules\ntrigger --action=add --subsystem-match=usb "
                                        "--attr-match=idVendor=10c4\n");
}

TEST_F(Installation, RestartNeededOnlyWhenUdevCannotReadTheRules)
{
    // Udev not running, or the reload exiting with 1, must each ask for a reboot.
    for (const auto &[running, exitCode] : {std::pair{false, 0}, std::pair{true, 1}}) {
        DeviceInstaller installer(places(running, exitCode));
        bool reboot = false;
        ASSERT_TRUE(installer.DiInstallDriver(rulesSource(), DeviceInstaller::DIIRFLAG_FORCE_INF, &reboot));
        EXPECT_TRUE(reboot) << running;
        // Removes the control file this round created, so each round starts without it.
        QFile::remove(dir.filePath(QStringLiteral("control")));
    }
}

TEST_F(Installation, FailuresCarryTheirCodes)
{
    DeviceInstaller installer(places(true));
    bool reboot = false;
    // A missing source, an unknown flag bit and a file that is not rules each leave their own
    // error code.
    EXPECT_FALSE(installer.DiInstallDriver(dir.filePath(QStringLiteral("missing.rules")), 2, &reboot));
    EXPECT_EQ(installer.lastError(), DeviceInstaller::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(installer.DiInstallDriver(rulesSource(), 0x8, &reboot));
    EXPECT_EQ(installer.lastError(), DeviceInstaller::ERROR_INVALID_FLAGS);
    const QString notRules = dir.filePath(QStringLiteral("driver.inf"));
    TestFiles::write(notRules, "[Version]\n");
    EXPECT_FALSE(installer.DiInstallDriver(notRules, 2, &reboot));
    EXPECT_EQ(installer.lastError(), DeviceInstaller::ERROR_GENERAL_SYNTAX);
    // The same package again is refused unless forced.
    ASSERT_TRUE(installer.DiInstallDriver(rulesSource(), 0, &reboot));
    EXPECT_FALSE(installer.DiInstallDriver(rulesSource(), 0, &reboot));
    EXPECT_EQ(installer.lastError(), DeviceInstaller::ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(installer.DiInstallDriver(rulesSource(), DeviceInstaller::DIIRFLAG_FORCE_INF, &reboot));
    // A rules folder that is not there cannot be written.
    DeviceInstaller nowhere({dir.filePath(QStringLiteral("none/")), sysfs.root()});
    EXPECT_FALSE(nowhere.DiInstallDriver(rulesSource(), 2, &reboot));
    EXPECT_EQ(nowhere.lastError(), DeviceInstaller::ERROR_ACCESS_DENIED);
}

TEST_F(Installation, CradleKit64Outcomes)
{
    DeviceInstaller installer(places(true));
    const QString inf = QStringLiteral("-i") + rulesSource();

    // Without -d the runner shows no box, exits 0 and installs nothing.
    CradleKit64Outcome outcome = runCradleKit64({inf}, installer);
    EXPECT_FALSE(outcome.showBox);
    EXPECT_EQ(outcome.exitCode, 0);
    // Empty content shows that no rules were written.
    EXPECT_TRUE(TestFiles::read(rules + QStringLiteral("60-nereon-x1.rules")).isEmpty()); // nothing done

    outcome = runCradleKit64({QStringLiteral("-d") + kHardwareId, inf, QStringLiteral("-x1")}, installer);
    EXPECT_EQ(outcome.caption, QStringLiteral("Success"));
    EXPECT_EQ(outcome.icon, QMessageBox::Information);
    EXPECT_EQ(outcome.text, QStringLiteral("Driver install is complete."));
    EXPECT_EQ(outcome.exitCode, 0);

    DeviceInstaller withoutUdev(places(false));
    // The control file from the earlier places(true) call would still mark udev as running, so it
    // is removed.
    QFile::remove(dir.filePath(QStringLiteral("control")));
    outcome = runCradleKit64({QStringLiteral("-d") + kHardwareId, inf}, withoutUdev);
    EXPECT_EQ(outcome.text,
              QStringLiteral("Drivers have been installed, and a system reboot is required now."));
    EXPECT_EQ(outcome.exitCode, 0);

    const QString missing = dir.filePath(QStringLiteral("gone.rules"));
    // A missing rules file gives an error box with exit code 1, and the text ends with that path.
    outcome = runCradleKit64({QStringLiteral("-d") + kHardwareId, QStringLiteral("-i") + missing}, installer);
    EXPECT_EQ(outcome.caption, QStringLiteral("Error"));
    EXPECT_EQ(outcome.icon, QMessageBox::Critical);
    EXPECT_EQ(outcome.text,
              QStringLiteral("Driver install has FAILED.  Try to remove / insert the device, and a "
                             "manual install of drivers from:\r\n\r\n") +
                  missing);
    EXPECT_EQ(outcome.exitCode, 1);
}

TEST(CradleKit64Program, MissingSwitchEndsAtOnceWithoutAWindow)
{
    // With either switch missing, the program runs with DISPLAY and QT_QPA_PLATFORM removed. It
    // must still end normally with code 0 within ten seconds.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("-i/tmp/x.rules")}, QStringList{QStringLiteral("-d") + kHardwareId}}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CRADLEKIT64_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
}

// The window's status text once the second has passed and the installation ran.
QString statusAfterInstall(CradleKitWindow &window)
{
    // The spy is set up before show so the signal cannot be missed.
    QSignalSpy done(&window, &CradleKitWindow::installed);
    window.show();
    // Until the install has run, the status shows the starting text and OK stays disabled.
    EXPECT_EQ(window.statusText(), QStringLiteral("Starting driver install..."));
    EXPECT_FALSE(window.okButton()->isEnabled());
    // Waits up to five seconds for the installed signal.
    EXPECT_TRUE(done.wait(5000));
    EXPECT_TRUE(window.okButton()->isEnabled());
    return window.statusText();
}

TEST_F(Installation, CradleKit32Window)
{
    DeviceInstaller installer(places(true));
    const QString inf = QStringLiteral("-i") + rulesSource();
    const QString missing = dir.filePath(QStringLiteral("gone.rules"));
    const struct
    {
        QStringList arguments;
        QString status;
    } cases[] = {
        {{inf}, QStringLiteral("Driver install has FAILED.\nMissing parameters at command line.")},
        {{QStringLiteral("-d\"\""), inf},
         QStringLiteral("Driver install has FAILED.\nMissing parameters at command line.")},
        {{QStringLiteral("-d") + kHardwareId, QStringLiteral("-i") + missing},
         QStringLiteral("Driver install has FAILED.\nUnable to locate file:\n\"") + missing + u'"'},
        {{QStringLiteral("-d\"") + kHardwareId + u'"', inf}, QStringLiteral("Driver install is complete.")},
        {{QStringLiteral("-d") + QString(128, u'A'), inf},
         QStringLiteral("Driver install has FAILED.\nParameters are reported as invalid.")},
    };
    for (const auto &c : cases) {
        CradleKitWindow window(c.arguments, installer);
        EXPECT_EQ(statusAfterInstall(window), c.status) << c.arguments.join(u' ').toStdString();
    }

    DeviceInstaller withoutUdev(places(false));
    // The control file from places(true) is removed so this installer finds udev not running and
    // reports the reboot.
    QFile::remove(dir.filePath(QStringLiteral("control")));
    CradleKitWindow window({QStringLiteral("-d") + kHardwareId, inf}, withoutUdev);
    EXPECT_EQ(
        statusAfterInstall(window),
        QStringLiteral("Driver install is complete.\nA system ReBoot is required to complete the install."));
    QSignalSpy closed(window.okButton(), &QPushButton::clicked);
    // Clicking OK hides the window.
    window.okButton()->click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Installation, CradleKit32WindowPlaceAndLook)
{
    DeviceInstaller installer(places(true));
    CradleKitWindow placed({QStringLiteral("-x620"), QStringLiteral("-y300")}, installer);
    EXPECT_EQ(placed.pos(), QPoint(620, 300));
    CradleKitWindow onlyX({QStringLiteral("-x40")}, installer);
    // Given only -x, the window's top becomes 450.
    EXPECT_EQ(onlyX.pos(), QPoint(40, 450));
    CradleKitWindow unplaced({}, installer);
    // With no switches the window keeps position 0,0 until it is shown.
    EXPECT_EQ(unplaced.pos(), QPoint(0, 0)); // left to the window system
    EXPECT_EQ(placed.size(), QSize(300, 150));
    EXPECT_EQ(placed.windowTitle(), QStringLiteral("X1 Attachment - Signed Driver Installer"));

    // A picture to look at, when asked for.
    const QByteArray shots = qgetenv("NRDLM_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QSignalSpy done(&placed, &CradleKitWindow::installed);
        placed.show();
        placed.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/cradlekit32-start.png"));
        // One picture is taken at start and one after the install signal.
        ASSERT_TRUE(done.wait(5000));
        placed.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/cradlekit32-done.png"));
    }
}

TEST(RulesFile, UdevAcceptsIt)
{
    const QString udevadm = QStandardPaths::findExecutable(QStringLiteral("udevadm"));
    // The test is skipped when udevadm is not installed.
    if (udevadm.isEmpty())
        GTEST_SKIP() << "udevadm is not installed";
    QProcess process;
    process.start(udevadm, {QStringLiteral("verify"), rulesSource()});
    ASSERT_TRUE(process.waitForFinished(30000));
    // An udevadm that reports "Unknown command" on stderr cannot verify, so the test is skipped.
    if (process.exitCode() != 0 && process.readAllStandardError().contains("Unknown command"))
        GTEST_SKIP() << "this udevadm has no verify";
    // On failure the verifier's output is printed with the exit code.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}

} // namespace
