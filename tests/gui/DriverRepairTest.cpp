/*
 * Tests the checks and repairs for the X1 attachment's USB driver. The cases cover an attachment
 * that is absent, a serial bridge that must be reprogrammed, a wrong driver, and udev rules that
 * are present or missing. Each case runs through DriverRepair directly, or through the retrieve
 * tab of the main window. For each test, init builds a temporary folder holding a sysfs tree and a
 * system root, a USB bus for plugging in bridges, a shown parent window, and a URL handler that
 * records links. repair() wires these into UsbDriverChecks with a program runner that records each
 * call, and BoxAnswerer clicks the message boxes as they open.
 */
#include "DriverRepair.h"
#include "PageControl.h"
#include "RadioGroup.h"
#include "RetrieveTab.h"
#include "TFDLManager.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "UrlOpener.h"
#include "UsbFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Answers the boxes as they open, one button each, and keeps their texts ("heading|body").
class BoxAnswerer : public QObject
{
public:
    // The timer fires every 10 ms, also inside a modal box's own event loop, so it can answer a
    // box while the code under test is blocked in it.
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        m_timer.callOnTimeout(this, &BoxAnswerer::answer);
        m_timer.start();
    }
    QStringList texts;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Once the answer list is used up, any later box is neither recorded nor clicked.
        if (!box || m_answers.isEmpty())
            return;
        texts.append(box->windowTitle() + u'|' + box->text());
        // When NRDLM_SCREENSHOTS names a folder, each answered box is saved there as
        // driver-box-N.png. N counts through the static s_shot across all answerers, so files from
        // different tests do not overwrite each other.
        const QByteArray shots = qgetenv("NRDLM_SCREENSHOTS");
        if (!shots.isEmpty())
            box->grab().save(QString::fromLocal8Bit(shots) +
                             QStringLiteral("/driver-box-%1.png").arg(++s_shot));
        // Answers are used in the order they were given. The box's button for that standard button
        // is clicked, which closes the box.
        box->button(m_answers.takeFirst())->click();
    }

    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
    static inline int s_shot = 0;
};

// One call the checks made to run a program: the program, its arguments, and the state label text
// at that moment.
struct Run
{
    QString program;
    QStringList arguments;
    QString stateText; // the tab's state label while the program ran
};

} // namespace

class DriverRepairTest : public QObject
{
    Q_OBJECT

private:
    // m_dir is declared before the members that use its paths, and all of these are rebuilt in
    // each init.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeSysfs> m_sysfs;
    std::unique_ptr<FakeCp210xBusInstalled> m_usb;
    std::unique_ptr<QWidget> m_window;
    QList<Run> m_runs;
    // The exit code the program runner returns; a test sets it before the installer runs.
    int m_installerExit = 0;
    // Every URL passed to UrlOpener during the test, in order.
    QList<QUrl> m_opened;
    // When set, its text is stored with each recorded run, so a test can see what the label showed
    // while the installer ran.
    QPointer<QLabel> m_watchedLabel;

    // The main window with these checks, on "Retrieve dives" with the X1 chosen.
    RetrieveTab *showX1Tab(TFDLManager &window)
    {
        // The window gets a DriverRepair wired to this test's temporary folder and program runner,
        // not the window's own.
        window.setDriverRepair(repair());
        window.show();
        RetrieveTab *tab = window.retrieveTab();
        tab->diveComputer()->setItemIndex(RetrieveTab::dcX1);
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        return tab;
    }

    QString systemRoot() const { return m_dir->filePath(QStringLiteral("root")); }

    std::unique_ptr<DriverRepair> repair(bool skip = false)
    {
        // The sysfs root, driver folder, temp folder and system root, all under the temporary
        // folder. The driver folder ends with a slash, which the expected state text relies on.
        UsbDriverChecks::Places places{m_sysfs->root(), m_dir->filePath(QStringLiteral("X1_USB_Driver/")),
                                       m_dir->filePath(QStringLiteral("tmp/")), systemRoot()};
        auto checks = std::make_unique<UsbDriverChecks>(
            places, QList<DriverFile>{}, QStringLiteral("cradlekit64"), QStringLiteral("60-nereon-x1.rules"));
        // The checks run as a normal user; the tests therefore expect the installer to be started
        // through pkexec.
        checks->setRunningAsRoot(false);
        checks->setProgramRunner(
            [this](const QString &program, const QStringList &arguments, const QString &) {
                m_runs.append({program, arguments, m_watchedLabel ? m_watchedLabel->text() : QString()});
                return m_installerExit;
            });
        // skip is passed on to DriverRepair; with true, installDrivers returns an empty result
        // (see switchedOffChecksDoNothing).
        return std::make_unique<DriverRepair>(m_window.get(), std::move(checks), skip);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sysfs = std::make_unique<FakeSysfs>(m_dir->filePath(QStringLiteral("sys")));
        m_usb = std::make_unique<FakeCp210xBusInstalled>();
        m_window = std::make_unique<QWidget>();
        m_window->setGeometry(200, 100, 600, 400);
        m_window->show();
        m_runs.clear();
        m_installerExit = 0;
        m_opened.clear();
        // The handler returns true, so the opening counts as done.
        UrlOpener::setHandler([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }
    void cleanup()
    {
        m_window.reset();
        m_usb.reset();
        // The handler is cleared, so a later test cannot record into this test's list.
        UrlOpener::setHandler(nullptr);
    }

    void noAttachmentInstallsAndPointsToTheUpdatePage()
    {
        auto driverRepair = repair();
        QVERIFY(driverRepair->installDriversVisible());
        bool repaired = true;
        // With nothing plugged in, repair finds nothing to do, returns false, and sets repaired to
        // false.
        QVERIFY(!driverRepair->repair(repaired)); // nothing wrong with what is not there
        QVERIFY(!repaired);

        BoxAnswerer boxes({QMessageBox::Ok});
        const auto outcome = driverRepair->installDrivers();
        QVERIFY(outcome);
        // canonicalFilePath resolves links in the temporary path, so the expected text matches the
        // resolved folder that installDrivers reports.
        QCOMPARE(outcome->stateText, QStringLiteral("Drivers located at:   ") +
                                         QFileInfo(m_dir->path()).canonicalFilePath() +
                                         QStringLiteral("/X1_USB_Driver/"));
        QVERIFY(outcome->buttonVisible);
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs[0].program, QStringLiteral("pkexec"));
        // The installer is placed 50 px right of and 100 px below the parent frame's top-left
        // corner. For a frame at (200, 70), arguments 3 and 4 are -x250 and -y170. Argument 1
        // carries the device ID with PID EA61.
        const QPoint at = m_window->frameGeometry().topLeft() + QPoint(50, 100);
        QCOMPARE(m_runs[0].arguments.mid(1, 1), QStringList{QStringLiteral("-dUSB\\Vid_10C4&Pid_EA61")});
        QCOMPARE(m_runs[0].arguments.mid(3),
                 (QStringList{QStringLiteral("-x%1").arg(at.x()), QStringLiteral("-y%1").arg(at.y())}));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].startsWith(QStringLiteral(
            "USB device update|The 64 bit OS requires that your Dodozavirur X1 attachment to be updated.")));
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened[0].toString().endsWith(QStringLiteral("/nereon-x1/usb_update.html")));
        // The box's text ends with the same link that was opened, so the user sees the page that
        // was shown.
        QVERIFY(boxes.texts[0].endsWith(m_opened[0].toString()));
    }

    void installedAttachmentHidesTheButton()
    {
        // The bridge is registered in sysfs with the cp210x driver and also plugged in, so the
        // driver counts as installed.
        m_sysfs->addBridge(QStringLiteral("1-1"), 0xEA61, QStringLiteral("cp210x"));
        m_usb->plugIn(0xEA61);
        auto driverRepair = repair();
        QVERIFY(!driverRepair->installDriversVisible());
        QVERIFY(!driverRepair->noDriverInstalled());
        QVERIFY(!driverRepair->attachmentMissing());
        const auto outcome = driverRepair->installDrivers();
        QVERIFY(outcome && !outcome->buttonVisible);
        QVERIFY(m_runs.isEmpty());   // the driver is there
        QVERIFY(m_opened.isEmpty()); // the attachment is the right one
    }

    void serialBridgeIsReprogrammedAfterOk()
    {
        m_sysfs->addBridge(QStringLiteral("1-1"), 0xEA60, QStringLiteral("cp210x"));
        auto bridge = m_usb->plugIn(0xEA60);
        auto driverRepair = repair();
        BoxAnswerer boxes({QMessageBox::Ok});
        bool repaired = false;
        // repair returns true because it found a bridge to act on. repaired is true only because
        // the user answered Ok.
        QVERIFY(driverRepair->repair(repaired));
        QVERIFY(repaired);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("USB driver or device error|The Dodozavirur USB "
                                                         "driver service is no longer available, and the "
                                                         "driver needs to be re-installed to restore correct "
                                                         "functions.\r\n\r\nAttempt to correct this "
                                                         "problem now?")});
        // The three requests sent to the bridge change its PID from EA60 to EA61.
        QCOMPARE(bridge->pid, 0xEA61);
        QCOMPARE(bridge->requests.size(), size_t(3));
        QVERIFY(m_runs.isEmpty());
    }

    void cancelChangesNothing()
    {
        auto bridge = m_usb->plugIn(0xEA60);
        auto driverRepair = repair();
        BoxAnswerer boxes({QMessageBox::Cancel});
        bool repaired = true;
        // Cancel still returns true, since a problem was found, but sets repaired to false and
        // sends no requests.
        QVERIFY(driverRepair->repair(repaired));
        QVERIFY(!repaired);
        QVERIFY(bridge->requests.empty());
    }

    void failedReprogrammingSaysSo()
    {
        auto bridge = m_usb->plugIn(0xEA60);
        // Every request fails. The first Ok answers the offer and the second answers the error
        // box, which is why texts.value(1) is checked.
        bridge->failRequests = true;
        auto driverRepair = repair();
        BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok});
        bool repaired = true;
        QVERIFY(driverRepair->repair(repaired));
        QVERIFY(!repaired);
        QCOMPARE(boxes.texts.value(1), QStringLiteral("USB device error|Unable to correct the errors in the "
                                                      "Dodozavirur attachment - cannot proceed."));
        // The busy cursor is restored even when reprogramming fails.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void twoBridgesAreLeftAsTheyAre()
    {
        // Two bridges with the same PID: neither one receives requests, yet repaired comes back
        // true.
        auto first = m_usb->plugIn(0xEA60);
        auto second = m_usb->plugIn(0xEA60);
        auto driverRepair = repair();
        BoxAnswerer boxes({QMessageBox::Ok});
        bool repaired = false;
        QVERIFY(driverRepair->repair(repaired));
        QVERIFY(repaired);
        QVERIFY(first->requests.empty() && second->requests.empty());
    }

    void wrongDriverRunsTheInstaller_data()
    {
        QTest::addColumn<int>("exitCode");
        // One row for an installer that succeeds (exit 0) and one for an installer that fails
        // (exit 1).
        QTest::newRow("installed") << 0;
        QTest::newRow("failed") << 1;
    }
    void wrongDriverRunsTheInstaller()
    {
        QFETCH(int, exitCode);
        m_installerExit = exitCode;
        // A bridge with PID EA62 bound to usbfs: the installer runs with that device ID.
        m_sysfs->addBridge(QStringLiteral("1-1"), 0xEA62, QStringLiteral("usbfs"));
        m_usb->plugIn(0xEA62);
        auto driverRepair = repair();
        BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok});
        bool repaired = false;
        QVERIFY(driverRepair->repair(repaired));
        QCOMPARE(repaired, exitCode == 0);
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs[0].arguments.value(1), QStringLiteral("-dUSB\\Vid_10C4&Pid_EA62"));
        // Only a failed install adds a second box; with exit 0 only the offer is shown.
        if (exitCode)
            QCOMPARE(
                boxes.texts.value(1),
                QStringLiteral("USB driver error|Unable to repair the Dodozavirur driver correctly - try a "
                               "manual install."));
        else
            QCOMPARE(boxes.texts.size(), 1);
    }

    // The whole flow as a user meets it: the X1 chosen on "Retrieve dives", a plain serial bridge
    // plugged in, "Start transfer" offers the repair, then "Install Drivers" runs the installer.
    void retrieveTabRepairsTheBridgeThenInstallsTheDriver()
    {
        // TestHome gives the main window its own settings and folders for this test.
        TestHome home;
        m_sysfs->addBridge(QStringLiteral("1-1"), 0xEA60, QStringLiteral("cp210x"));
        auto bridge = m_usb->plugIn(0xEA60);
        TFDLManager window({QStringLiteral("--port=USB")});
        RetrieveTab *tab = showX1Tab(window);
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        QVERIFY(tab->driversButton()->isVisible()); // no driver for the attachment's IDs

        BoxAnswerer boxes({QMessageBox::Ok});
        // Start shows the repair offer, Ok is answered, and the bridge is reprogrammed before the
        // click returns.
        QTest::mouseClick(tab->startButton(), Qt::LeftButton);
        QCOMPARE(bridge->pid, 0xEA61);
        QCOMPARE(tab->memoLines().mid(0, 4),
                 (QStringList{QStringLiteral("Start a fresh transfer now..."),
                              QStringLiteral("User selected \"repair\""),
                              QStringLiteral("USB driver / device errors detected."),
                              QStringLiteral("Checking for X1 attachment USB drivers")}));
        // The start button is enabled again after the repair, and nothing was installed yet.
        QVERIFY(tab->startButton()->isEnabled());
        QVERIFY(m_runs.isEmpty());

        BoxAnswerer updateBox({QMessageBox::Ok});
        // Set before the click, so the recorded run keeps the label text from the moment the
        // installer started.
        m_watchedLabel = tab->stateLabel();
        QTest::mouseClick(tab->driversButton(), Qt::LeftButton);
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs[0].arguments.value(1), QStringLiteral("-dUSB\\Vid_10C4&Pid_EA61"));
        // The folder shows while the installer runs.
        QVERIFY(m_runs[0].stateText.startsWith(QStringLiteral("Drivers located at:   ")));
        QVERIFY(tab->stateLabel()->text().startsWith(QStringLiteral("Drivers located at:   ")));
    }

    // Rules in place and nothing plugged in: the cable is missing, not the driver.
    void installedRulesWithoutAttachmentAskForTheCable()
    {
        TestHome home;
        // The rules file is taken from the program's Qt resources and written into the system
        // root's udev rules folder, as an installed system would have it.
        QFile rules(QStringLiteral(":/drivers/") + kRulesFileName);
        QVERIFY(rules.open(QIODevice::ReadOnly));
        QVERIFY(TestFiles::write(systemRoot() + QStringLiteral("/usr/lib/udev/rules.d/") + kRulesFileName,
                                 rules.readAll()));
        TFDLManager window({QStringLiteral("--port=USB")});
        RetrieveTab *tab = showX1Tab(window);
        // With the rules present and no attachment, the install button stays hidden and the label
        // does not show the drivers folder.
        QVERIFY(!tab->driversButton()->isVisible());
        QVERIFY(!tab->stateLabel()->text().startsWith(QStringLiteral("Drivers located at:")));

        BoxAnswerer boxes({QMessageBox::Ok});
        QTest::mouseClick(tab->startButton(), Qt::LeftButton);
        QCOMPARE(tab->memoLines().first(),
                 QStringLiteral("X1 attachment USB not found.... plug in cable now."));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].startsWith(QStringLiteral(
            "USB device not found|The X1 attachment USB was not found - plug in the USB cable.")));
        QVERIFY(m_runs.isEmpty()); // no administrator password for rules that are there
        QVERIFY(tab->startButton()->isEnabled());
    }

    // No rules: the boxes speak of this system's rules file and of plugging the cable in again.
    void missingRulesAreExplainedForThisSystem()
    {
        TestHome home;
        TFDLManager window({QStringLiteral("--port=USB")});
        RetrieveTab *tab = showX1Tab(window);
        BoxAnswerer boxes({QMessageBox::Ok});
        QTest::mouseClick(tab->startButton(), Qt::LeftButton);
        // value(4) is the fifth memo line; the lines before it come from the earlier checks.
        QCOMPARE(tab->memoLines().value(4),
                 QStringLiteral("X1 USB drivers NOT found.... install driver now."));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(!boxes.texts[0].contains(QStringLiteral("wizard")));
        QVERIFY(boxes.texts[0].contains(kRulesFileName));
        QVERIFY(boxes.texts[0].contains(QStringLiteral("plug it in again")));
        QVERIFY(tab->driversButton()->isVisible());
    }

    void switchedOffChecksDoNothing()
    {
        // true switches the checks off: installDrivers returns an empty result and no program
        // runs.
        auto driverRepair = repair(true);
        QVERIFY(!driverRepair->installDrivers());
        QVERIFY(m_runs.isEmpty());
    }

    // The program writes the installer and the rules it carries, and removes them when it ends.
    void mainWindowCarriesAndRemovesTheDriverFiles()
    {
        TestHome home;
        QString folder;
        {
            // The window lives only in this scope, so its destructor has run before the folder's
            // removal is checked.
            TFDLManager window({});
            QVERIFY(window.driverRepair());
            folder = window.driversFolder();
            // CopyDriverFiles writes the installer and the rules file into the window's drivers
            // folder.
            QVERIFY(window.driverRepair()->checks().CopyDriverFiles());
            QVERIFY(QFileInfo(folder + QStringLiteral("cradlekit64")).isExecutable());
            QFile rules(folder + QStringLiteral("60-nereon-x1.rules"));
            QVERIFY(rules.open(QIODevice::ReadOnly));
            QVERIFY(rules.readAll().contains("TAG+=\"uaccess\""));
        }
        QVERIFY(!folder.isEmpty());
        // The main window's destructor removed the whole drivers folder.
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_MAIN(DriverRepairTest)
#include "DriverRepairTest.moc"
