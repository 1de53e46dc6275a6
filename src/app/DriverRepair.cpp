/*
 * Wraps the USB driver checks with the message boxes, installer runs and order of calls that
 * install and repair the attachment's driver. Each query refreshes the checks' state with
 * CheckDriverState and/or FindAttachment before reading it, because state() and detectedPid() only
 * reflect the latest of those calls. The installer is placed at a fixed offset from the main
 * window's top-left corner, and the boxes at fixed offsets.
 */
#include "DriverRepair.h"

#include "AboutLinks.h"
#include "MessageBox.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

namespace {

const QString kInstaller = QStringLiteral("cradlekit64");
const QString kPackage = kRulesFileName;
// Offset for the boxes that repair shows.
const QPoint kBoxOffset(10, 150);

} // namespace

DriverRepair::DriverRepair(QWidget *mainWindow, std::unique_ptr<UsbDriverChecks> checks,
                           bool skipDriverChecks)
    : m_mainWindow(mainWindow), m_checks(std::move(checks)), m_skipDriverChecks(skipDriverChecks)
{}

std::unique_ptr<UsbDriverChecks> DriverRepair::systemChecks(const QString &driversFolder)
{
    UsbDriverChecks::Places places;
    places.driversFolder = driversFolder;
    // The temporary folder gets a trailing slash, matching the drivers folder, which also ends
    // with one.
    places.tempFolder = QDir::tempPath() + u'/';
    // Each driver file is listed as a resource path under ":/drivers/" together with the name it
    // is copied to.
    auto checks = std::make_unique<UsbDriverChecks>(
        places,
        QList<DriverFile>{{QStringLiteral(":/drivers/") + kInstaller, kInstaller},
                          {QStringLiteral(":/drivers/") + kPackage, kPackage}},
        kInstaller, kPackage);
    // An installed installer is the one the system's elevation policy names (and lets show its box);
    // the program's own copy serves where there is none.
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/nrdlm/") + kInstaller;
    // canonicalFilePath resolves the "/../" so the installer is named by its real path; without an
    // executable there, the default installer program is kept.
    if (QFileInfo(installed).isExecutable())
        checks->setInstallerProgram(QFileInfo(installed).canonicalFilePath());
    return checks;
}

QPoint DriverRepair::installerPosition() const
{
    // For example, a main window frame at (200, 80) places the installer at (250, 130).
    return m_mainWindow->frameGeometry().topLeft() + QPoint(50, 100);
}

bool DriverRepair::installDriversVisible()
{
    m_checks->CheckDriverState();
    m_checks->FindAttachment();
    return ::installDriversVisible(m_checks->state(), m_checks->detectedPid());
}

std::optional<DriverRepair::InstallOutcome>
DriverRepair::installDrivers(const std::function<void(const QString &)> &showState)
{
    if (m_skipDriverChecks)
        return std::nullopt;
    InstallOutcome outcome;
    m_checks->CopyDriverFiles();
    m_checks->FindAttachment();
    // LongFolderName turns the drivers folder into the text shown after "Drivers located at:".
    outcome.stateText =
        QStringLiteral("Drivers located at:   ") + UsbDriverChecks::LongFolderName(m_checks->driversFolder());
    // The user sees where the files are while the installer runs, not only after.
    if (showState)
        showState(outcome.stateText);
    m_checks->CheckDriverState();
    // The installer runs only when the driver is not yet installed, so pressing the button again
    // does not reinstall.
    if (!m_checks->state().ea61.driverInstalled) {
        const QPoint at = installerPosition();
        m_checks->RunDriverInstaller(kPidAttachment1, at.x(), at.y());
    }
    // The attachment is searched for again because the installer may have changed which device is
    // present.
    m_checks->FindAttachment();
    // A product ID other than kPidAttachment1 means the attachment itself still needs updating, so
    // the box explains this and the page is also opened.
    if (m_checks->detectedPid() != kPidAttachment1) {
        const QString address = QStringLiteral("https://") + AboutLinks::fromSettings().makerWeb +
                                QStringLiteral("/nereon-x1/usb_update.html");
        MessageBox::show(
            m_mainWindow, QMessageBox::Information,
            QStringLiteral("USB device update|The 64 bit OS requires that your Dodozavirur X1 "
                           "attachment to be updated.\r\nPlease see this link for details of the "
                           "required steps:\r\n\r\n") +
                address,
            QMessageBox::Ok, QPoint(60, 360));
        UrlOpener::open(QUrl(address));
    }
    m_checks->CheckDriverState();
    // State is read once more, so the button stays only while the driver is still missing after
    // everything above.
    outcome.buttonVisible = !m_checks->state().ea61.driverInstalled;
    return outcome;
}

void DriverRepair::forcedInstall(std::uint16_t pid)
{
    // Copies the files and runs the installer for the given ID without any state check, whether or
    // not a driver is already installed.
    m_checks->CopyDriverFiles();
    const QPoint at = installerPosition();
    m_checks->RunDriverInstaller(pid, at.x(), at.y());
}

bool DriverRepair::repair(bool &repaired)
{
    repaired = false;
    const bool pidWrong = m_checks->AttachmentPidWrong();
    // Returns false, meaning no error was found, only when neither the product ID nor the driver
    // is wrong.
    if (!pidWrong && !m_checks->AttachmentDriverWrong())
        return false;
    QApplication::beep();
    const auto answer = MessageBox::show(
        m_mainWindow, QMessageBox::Critical,
        QStringLiteral(
            "USB driver or device error|The Dodozavirur USB driver service is no longer available, and "
            "the driver needs to be re-installed to restore correct functions.\r\n\r\nAttempt to "
            "correct this problem now?"),
        QMessageBox::Ok | QMessageBox::Cancel, kBoxOffset);
    // Lets the window repaint after the box closes, before the long reprogramming and install
    // steps.
    QCoreApplication::processEvents();
    // Cancel still returns true, with repaired left false, so the caller knows errors exist but
    // were not put right.
    if (answer != QMessageBox::Ok)
        return true;

    // Asked again rather than reusing pidWrong, because the answer is read after the user's
    // decision.
    if (m_checks->AttachmentPidWrong()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::uint16_t pid = 0;
        // A failed reprogramming stops the repair before any driver install.
        if (!m_checks->ReprogramAttachment(pid)) {
            QApplication::restoreOverrideCursor();
            QApplication::beep();
            MessageBox::show(
                m_mainWindow, QMessageBox::Critical,
                QStringLiteral("USB device error|Unable to correct the errors in the Dodozavirur "
                               "attachment - cannot proceed."),
                QMessageBox::Ok, kBoxOffset);
            return true;
        }
        // The bridge comes back with its new product ID.
        QThread::msleep(1000);
        QApplication::restoreOverrideCursor();
    }
    if (m_checks->AttachmentDriverWrong()) {
        m_checks->CopyDriverFiles();
        const QPoint at = installerPosition();
        // The installer is run for the product ID that is detected now, which may be the new one
        // after reprogramming.
        if (m_checks->RunDriverInstaller(m_checks->detectedPid(), at.x(), at.y())) {
            repaired = true;
        } else {
            QApplication::beep();
            MessageBox::show(m_mainWindow, QMessageBox::Critical,
                             QStringLiteral("USB driver error|Unable to repair the Dodozavirur driver "
                                            "correctly - try a manual install."),
                             QMessageBox::Ok, kBoxOffset);
        }
    } else {
        // Only the product ID was wrong and reprogramming succeeded, so nothing else is left to
        // repair.
        repaired = true;
    }
    return true;
}

bool DriverRepair::noDriverInstalled()
{
    m_checks->CheckDriverState();
    return ::noDriverInstalled(m_checks->state());
}

bool DriverRepair::attachmentMissing()
{
    // FindAttachment runs first so that detectedPid holds the current device when the state is
    // checked.
    const bool found = m_checks->FindAttachment();
    m_checks->CheckDriverState();
    return ::attachmentMissing(m_checks->state(), found, m_checks->detectedPid());
}
