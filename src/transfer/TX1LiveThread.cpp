/*
 * Drives one X1 session over a serial or USB link: open the port, take the startup message, send
 * hello, read the identity page and the header page, then either write one upload page or hand the
 * header's dive count to the shared dive download. DownloadSteps says whether the link was opened;
 * Download closes an open link whether the steps return or throw. Execute then notes any error and
 * always ends with closeSession. Pages move through TransferPage, whose retries and hang-up check
 * every read and write share.
 */
#include "TX1LiveThread.h"

#include "SettingsKeys.h"
#include "UsbXpress.h"
#include "X1DiveImage.h"
#include "X1Link.h"
#include "X1Pages.h"

#include <QElapsedTimer>

namespace {

constexpr int kPage = X1Wire::kPageSize;

} // namespace

// The base gets the X1 format; the configuration record starts as all 0xFF so any bytes a
// configuration page does not cover stay 0xFF.
TX1LiveThread::TX1LiveThread(QObject *parent)
    : TDiveDownloadThread({kPage, QStringLiteral("X1"), X1Pages::kDiveHeaderSize, 570,
                           SettingsKeys::kX1Firmware, SettingsKeys::kX1Serial},
                          parent),
      m_x1ConfigRecord(X1Pages::kX1ConfigSize, char(0xFF))
{}

TX1LiveThread::~TX1LiveThread()
{
    requestInterruption();
    wait();
}

SessionResults TX1LiveThread::results() const
{
    return SessionResults::fromX1(*this);
}

void TX1LiveThread::run()
{
    Execute();
}

void TX1LiveThread::Execute()
{
    setState(SessionState::None);
    try {
        Download();
    } catch (const std::exception &error) {
        // The error's text becomes the end reason, and the session still closes below.
        noteError(error);
    } catch (...) {
    }
    // Posts a hang-up that no step has posted yet, so it comes before the closing line.
    disconnected();
    closeSession(QStringLiteral("USB connection to X1 closed."));
}

void TX1LiveThread::Download()
{
    // Set only once OpenLink succeeds, so a failure before that has no link to close.
    m_linkOpen = false;
    try {
        if (DownloadSteps() == StepResult::CloseLink)
            CloseSession();
    } catch (...) {
        // Whatever went wrong, the link is not left open.
        if (m_linkOpen) {
            try {
                // A failure while closing is dropped so the original error is the one rethrown and
                // noted by Execute.
                CloseSession();
            } catch (...) {
            }
        }
        throw;
    }
}

TX1LiveThread::StepResult TX1LiveThread::DownloadSteps()
{
    IspEnvironment.stopRequested = [this] {
        return isInterruptionRequested();
    };
    IspEnvironment.logWindow = [this](const QString &line) {
        postLog(line);
    };
    setState(SessionState::Started);
    postState();
    IspEnvironment.startHeld = 0;
    IspEnvironment.baud_rate = "38400";

    if (stopping())
        return StepResult::LinkNotOpened;
    // A device path keeps its case; port names such as com3 are upper-cased.
    const QByteArray port = FPort.contains('/') ? FPort : FPort.toUpper();
    IspEnvironment.serial_port = port;
    // USB mode, which needs the USB library, is chosen when the port name is not empty and appears
    // within the text "USB".
    IspEnvironment.USB = !port.isEmpty() && QByteArray("USB").contains(port);
    const QString portText = QString::fromLocal8Bit(port);
    if (IspEnvironment.USB && !LoadUsbLibrary(FDriversDir, false)) {
        postFailure(QStringLiteral("Unable to load USB driver"));
        return StepResult::LinkNotOpened;
    }

    if (stopping())
        return StepResult::LinkNotOpened;
    postLine(QStringLiteral("Attempting to open ") + portText);
    // A port that opens but cannot be set up is closed again by OpenLink.
    if (!OpenLink(IspEnvironment)) {
        postFailure(QStringLiteral("FAIL:  Failed to open port ") + portText);
        return StepResult::LinkNotOpened;
    }
    m_linkOpen = true;
    postLine(QStringLiteral("Successfully opened port ") + portText);
    setState(SessionState::Open);
    postState();
    pause(20);

    if (!ClearSerialPortBuffers(IspEnvironment)) {
        postFailure(QStringLiteral("FAIL:  ClearSerialPortBuffers returned FAIL."));
        return StepResult::CloseLink;
    }
    if (stopping())
        return StepResult::CloseLink;
    postLine(QStringLiteral("Waiting for the X1 startup message..."));
    QElapsedTimer handshake;
    handshake.start();
    setState(SessionState::Handshaking);
    postState();
    pause(20);

    QByteArray version;
    QByteArray startText;
    if (!ReceiveStartString(IspEnvironment, version, startText)) {
        // A hang-up has already posted its own failure line, so no second reason is posted.
        if (disconnected())
            return StepResult::CloseLink;
        // The elapsed time tells a silent device, more than 15 seconds, from one that answered
        // with the wrong message.
        postFailure(handshake.elapsed() > 15000
                        ? QStringLiteral("FAIL:  No startup message.. connection timed out.")
                        : QStringLiteral("FAIL:  X1 sent incorrect startup message or no message."));
        return StepResult::CloseLink;
    }
    postLine(QStringLiteral("X1 sent startup message."));
    postLine(QStringLiteral("Datalog versionID = %1").arg(QString::fromLatin1(version)));
    // Only the first 64 bytes of the startup text are searched for the device name.
    if (!startText.left(64).contains("NEREON-X1")) {
        postFailure(QStringLiteral("FAIL:  X1 firmware and this software not compatiable."));
        return StepResult::CloseLink;
    }

    if (stopping())
        return StepResult::CloseLink;
    pause(20);
    if (!SendHello(IspEnvironment, "01")) {
        if (disconnected())
            return StepResult::CloseLink;
        postFailure(QStringLiteral("FAIL:  error on sending hello message."));
        return StepResult::CloseLink;
    }
    if (stopping())
        return StepResult::CloseLink;
    postLine(QStringLiteral("Connect SUCCESS to X1 for Log data."));
    setState(SessionState::GettingData);
    postLine(QStringLiteral("Requesting X1 and Nereon information..."));
    pause(200);

    QByteArray page(kPage, '\0');
    if (!ReadDevicePage(X1Wire::kIdentityPage, page.data()))
        return StepResult::CloseLink;
    const X1Pages::Identity identity = X1Pages::decodeIdentity(page);
    // The identity fixes the flash layout, firmware text and digit-only serial before
    // RegisterIdentity uses them.
    m_layout = X1Pages::layoutFor(identity);
    FFirmware = identity.firmware;
    FSerialNumber = X1Pages::digitsOnly(identity.serialText);
    postLine(QStringLiteral("X1 s/n ") + FSerialNumber + QStringLiteral("  h/w v") +
             QString::number(identity.hardwareVersion) + QStringLiteral("  Nereon-X1 v") +
             QString::fromLatin1(FFirmware));
    m_firmwareNumber = X1Pages::firmwareNumber(FFirmware);

    RegisterIdentity();

    if (!ReadDevicePage(0, page.data()) || stopping())
        return StepResult::CloseLink;
    // Page 0 is the header: its signature is checked against the PIN, and it also gives the dive
    // count passed on below.
    if (!X1Pages::signatureValid(X1Pages::headerSignature(page), FPIN)) {
        postFailure(QStringLiteral("ERROR:  X1 flash memory signature is invalid."));
        return StepResult::CloseLink;
    }

    if (stopping())
        return StepResult::CloseLink;
    if (FUploadPage) {
        // Firmware numbers below 512 cannot take an upload; the session then closes without the
        // dive download.
        if (m_firmwareNumber >= 512) {
            postLine(QStringLiteral("Sending data to X1"));
            QByteArray upload = FUploadPage->left(kPage);
            // The page is cut or zero-padded to exactly one page: a 100-byte page gets kPage - 100
            // zero bytes.
            upload.append(QByteArray(kPage - upload.size(), '\0'));
            if (WritePage(X1Wire::kUploadPage, upload.constData())) {
                postLine(QStringLiteral("Data sent to X1."));
                // Only a written upload counts as a completed session; an upload session never
                // downloads dives.
                markCompleted();
            } else {
                postFailure(QStringLiteral("ERROR:  Upload of data failed."));
            }
        } else {
            postFailure(QStringLiteral("ERROR:  Upload of data not supported in this version."));
            postLine(QStringLiteral("ERROR:  Upgrade the X1 firmware now."));
        }
        return StepResult::CloseLink;
    }

    DownloadDives(X1Pages::headerDiveCount(page));
    return StepResult::CloseLink;
}

QByteArray TX1LiveThread::DeviceText() const
{
    return X1DiveImage::deviceText(FSerialNumber, FFirmware);
}

int TX1LiveThread::ConfigurationPage() const
{
    return 2; // whatever the layout
}

bool TX1LiveThread::TakeConfiguration(const QByteArray &page)
{
    if (!X1Pages::configurationValid(page))
        return false;
    // Only the first page-sized part of the record is replaced; the rest keeps its 0xFF fill.
    m_x1ConfigRecord.replace(0, kPage, page.left(kPage));
    return true;
}

void TX1LiveThread::CloseSession()
{
    postLine(QStringLiteral("Send close connection request..."));
    SendPageRequest(IspEnvironment, X1Wire::kClosePage);
    pause(100);
    // Cleared before CloseLink so that a throw from it does not lead Download's handler into a
    // second close.
    m_linkOpen = false;
    if (!CloseLink(IspEnvironment))
        postFailure(QStringLiteral("ERROR / Abnormal close."));
}

bool TX1LiveThread::ReadDevicePage(int page, char *buffer)
{
    return TransferPage([&] { return ReadPageOnce(IspEnvironment, page, buffer); });
}

bool TX1LiveThread::WritePage(int page, const char *buffer)
{
    return TransferPage([&] { return WritePageOnce(IspEnvironment, page, buffer); });
}

bool TX1LiveThread::TransferPage(const std::function<int()> &attempt)
{
    // The retries' last line ("ERROR:  Too many read / write attempts.") says why the session ends.
    const auto post = [this](const QString &line) {
        // Retry lines that start with "ERROR:" are failure lines, so the last of them becomes the
        // end reason.
        if (line.startsWith(QLatin1String("ERROR:")))
            postFailure(line);
        else
            postLine(line);
    };
    if (TransferPageWithRetries(IspEnvironment, attempt, post))
        return true;
    // A failed transfer may be a hang-up; this posts it once before the caller ends the session.
    disconnected();
    return false;
}

// A stop request, or an attachment that is gone: either way the session goes straight to its close.
bool TX1LiveThread::stopping() const
{
    // A hung-up link counts as a stop, so each step that checks stopping goes straight to the
    // close.
    return TDiveDownloadThread::stopping() || IspEnvironment.hungUp;
}

// Whether the attachment hung up; the first time it did, the transfer says so.
bool TX1LiveThread::disconnected()
{
    if (IspEnvironment.hungUp && !m_disconnectionPosted) {
        m_disconnectionPosted = true;
        // Posted once per session, however many steps find the hang-up.
        postFailure(QStringLiteral("X1 attachment disconnected."));
    }
    return IspEnvironment.hungUp;
}
