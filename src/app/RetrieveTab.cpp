/*
 * Retrieves dives from three kinds of dive computer, chosen in a radio group. ButtonBeginClick
 * starts the transfer for the chosen item. The X1 and DR5 transfers run a download thread held in
 * m_session; the TDC-3 transfer runs a session held in m_tdcSession. Each runs under its own
 * transfer lock on the store folder. Thread signals arrive queued and fill the memo, byte label,
 * bar and state label. When a session ends, its results are saved, reported and handed to the host
 * window in separate queued steps, and transferFinished is emitted. Devices found by the
 * DeviceWatch select their computer while no session runs.
 */
#include "RetrieveTab.h"

#include "ConfigReport.h"
#include "Dr5Volume.h"
#include "DriverRepair.h"
#include "Folders.h"
#include "InputBox.h"
#include "MessageBox.h"
#include "RadioGroup.h"
#include "RetrieveHost.h"
#include "StoreFiles.h"
#include "TDCSessionStart.h"
#include "TDR5Thread.h"
#include "TTDCLogThread.h"
#include "TX1LiveThread.h"
#include "UsbDriverState.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace {

// Offsets from the host window's top-left corner at which message and input boxes appear.
const QPoint kBoxOffset(10, 60);
const QPoint kResultOffset(50, 100);

const QPoint kDriverBoxOffset(-10, 50);

} // namespace

RetrieveTab::RetrieveTab(RetrieveHost *host) : m_host(host)
{
    setObjectName(QStringLiteral("TabSheetUpload"));
    createControls();
    // Hidden commands of the main window; the window previews the keys for every tab.
    auto *pin = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), host->hostWindow());
    connect(pin, &QShortcut::activated, this, &RetrieveTab::askPin);
    auto *drivers = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), host->hostWindow());
    connect(drivers, &QShortcut::activated, this, &RetrieveTab::askForcedDriverInstall);
    // Starts with a watch built from empty Places; a later watchDevices call replaces it.
    watchDevices({});
}

DeviceWatch *RetrieveTab::watchDevices(const DeviceWatch::Places &places)
{
    // Replacing the pointer deletes the previous watch and with it its connections, so only the
    // newest watch reaches deviceArrived.
    m_deviceWatch = std::make_unique<DeviceWatch>(places);
    connect(m_deviceWatch.get(), &DeviceWatch::dr5VolumeFound, this,
            [this](const QString &root) { deviceArrived(dcDR5, DeviceWatch::volumeFoundText(root)); });
    connect(m_deviceWatch.get(), &DeviceWatch::x1Connected, this,
            [this] { deviceArrived(dcX1, DeviceWatch::attachmentConnectedText()); });
    return m_deviceWatch.get();
}

void RetrieveTab::deviceArrived(Computer computer, const QString &text)
{
    // A running session keeps the tab as it is; nothing starts by itself.
    if (m_session || m_tdcSession)
        return;
    // setItemIndex emits no clicked, so the click handler is called directly to fit the label and
    // buttons. The arrival text then overwrites the text that handler set.
    m_radioGroupDiveComp->setItemIndex(computer);
    RadioGroupDiveCompClick(computer);
    m_labelState->setText(text);
}

RetrieveTab::~RetrieveTab()
{
    // Each session is interrupted and waited for, so no transfer thread outlives the tab.
    stopSession();
    stopTdcSession();
}

void RetrieveTab::createControls()
{
    m_radioGroupDiveComp = new RadioGroup(
        QStringLiteral(" Dive Computer "),
        {QStringLiteral("Nereon-X1"), QStringLiteral("DR5/VUR"), QStringLiteral("TDC-3")}, 3, this);
    m_radioGroupDiveComp->setObjectName(QStringLiteral("RadioGroupDiveComp"));
    m_radioGroupDiveComp->setGeometry(15, 16, 480, 56);
    // TDC-3 is preselected; the RadioGroupDiveCompClick call at the end of createControls fits the
    // label and buttons to it.
    m_radioGroupDiveComp->setItemIndex(dcTDC3);
    connect(m_radioGroupDiveComp, &RadioGroup::clicked, this, &RetrieveTab::RadioGroupDiveCompClick);

    m_buttonBegin = new QPushButton(QStringLiteral("Start transfer"), this);
    m_buttonBegin->setObjectName(QStringLiteral("ButtonBegin"));
    m_buttonBegin->setGeometry(15, 82, 120, 27);
    connect(m_buttonBegin, &QPushButton::clicked, this, &RetrieveTab::ButtonBeginClick);
    // Beside "Start transfer", at its height.
    m_buttonDrivers = new QPushButton(QStringLiteral("Install Drivers"), this);
    m_buttonDrivers->setObjectName(QStringLiteral("ButtonDrivers"));
    m_buttonDrivers->setGeometry(145, 82, 120, 27);
    m_buttonDrivers->hide();
    connect(m_buttonDrivers, &QPushButton::clicked, this, &RetrieveTab::ButtonDriversClick);

    m_group = new QGroupBox(QStringLiteral(" Connection and transfer "), this);
    m_group->setObjectName(QStringLiteral("GroupBoxTransferDodozavirur"));
    m_group->setGeometry(15, 116, 480, 244);
    m_memo = new QPlainTextEdit(m_group);
    m_memo->setObjectName(QStringLiteral("MemoDidadadedeTransfer"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setGeometry(10, 22, 460, 120);
    m_labelBytes = new QLabel(m_group);
    m_labelBytes->setObjectName(QStringLiteral("LabelBytesDodozavirur"));
    m_labelBytes->setAlignment(Qt::AlignCenter);
    m_labelBytes->setGeometry(10, 146, 460, 18);
    m_progressBar = new QProgressBar(m_group);
    m_progressBar->setObjectName(QStringLiteral("ProgressBarDodozavirur"));
    m_progressBar->setTextVisible(false);
    // This gives a range of 0 to 1 with value 0, so the bar is empty rather than busy.
    setProgress(0, 0);
    m_progressBar->setGeometry(10, 168, 460, 16);
    m_labelState = new QLabel(m_group);
    m_labelState->setObjectName(QStringLiteral("LabelX1USBState"));
    m_labelState->setAlignment(Qt::AlignCenter);
    m_labelState->setWordWrap(true);
    QFont bold = m_labelState->font();
    bold.setBold(true);
    m_labelState->setFont(bold);
    m_labelState->setGeometry(10, 190, 360, 46);
    m_buttonStop = new QPushButton(QStringLiteral("Abort"), m_group);
    m_buttonStop->setObjectName(QStringLiteral("ButtonStopDodozavirur"));
    m_buttonStop->setGeometry(385, 200, 85, 27);
    m_buttonStop->setEnabled(false);
    connect(m_buttonStop, &QPushButton::clicked, this, &RetrieveTab::ButtonStopDodozavirurClick);
    RadioGroupDiveCompClick(m_radioGroupDiveComp->itemIndex());
}

QStringList RetrieveTab::memoLines() const
{
    // A trailing newline leaves an empty last piece, which is dropped: "a\nb\n" gives two lines.
    QStringList lines = m_memo->toPlainText().split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void RetrieveTab::chooseDiveComputer(int index)
{
    // Indices outside the radio items are ignored and the current choice stays.
    if (index < 0 || index >= m_radioGroupDiveComp->count())
        return;
    m_radioGroupDiveComp->setItemIndex(index);
    RadioGroupDiveCompClick(index);
}

int RetrieveTab::chosenDiveComputer() const
{
    return m_radioGroupDiveComp->itemIndex();
}

void RetrieveTab::RadioGroupDiveCompClick(int index)
{
    switch (index) {
    case dcX1:
        m_labelState->setText(QStringLiteral(
            "Prepare X1: Plug in power, USB cable, Select History, PC data upload, left tap."));
        // For X1 the Install Drivers button is not hidden here; TabSheetUploadShow decides it, and
        // only while the tab is visible.
        if (isVisible())
            TabSheetUploadShow();
        break;
    case dcDR5:
        m_labelState->setText(QStringLiteral("Prepare DR5/X: Plug in USB cable, Start file system."));
        m_buttonDrivers->hide();
        // The start button is enabled only while no session runs.
        m_buttonBegin->setEnabled(!sessionRunning());
        break;
    default:
        m_labelState->setText(
            QStringLiteral("Internet connection required to retrieve dives from cloud server."));
        m_buttonDrivers->hide();
        m_buttonBegin->setEnabled(!sessionRunning());
        break;
    }
}

void RetrieveTab::TabSheetUploadShow()
{
    DriverRepair *drivers = m_host->driverRepair();
    // This acts only with X1 chosen and only once the host has a DriverRepair.
    if (m_radioGroupDiveComp->itemIndex() != dcX1 || !drivers)
        return;
    const bool visible = drivers->installDriversVisible();
    m_buttonDrivers->setVisible(visible);
    // The drivers-folder text replaces the prepare text only the first time the button shows.
    if (visible && !m_driversShownOnce) {
        m_driversShownOnce = true;
        m_labelState->setText(QStringLiteral("Drivers located at:   ") + m_host->driversFolder());
    }
}

void RetrieveTab::ButtonDriversClick()
{
    DriverRepair *drivers = m_host->driverRepair();
    if (!drivers)
        return;
    const auto showState = [this](const QString &text) {
        m_labelState->setText(text);
        m_labelState->repaint(); // the installer holds the event loop
    };
    // A nullopt outcome leaves the label at the installer's last state text and the button as it
    // was.
    if (const std::optional<DriverRepair::InstallOutcome> outcome = drivers->installDrivers(showState)) {
        m_labelState->setText(outcome->stateText);
        m_buttonDrivers->setVisible(outcome->buttonVisible);
    }
}

void RetrieveTab::insertLine(const QString &line)
{
    QTextCursor cursor(m_memo->document());
    // Lines go in at the top, so the memo reads newest first. Multi-line messages are therefore
    // inserted last line first.
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line + u'\n');
}

void RetrieveTab::ButtonBeginClick()
{
    m_host->transferStarting();
    // The one place each dive computer's transfer starts.
    switch (m_radioGroupDiveComp->itemIndex()) {
    case dcX1:
        StartX1Transfer();
        break;
    case dcDR5:
        StartDR5Transfer();
        break;
    case dcTDC3:
        StartTDCTransfer();
        break;
    default:
        break;
    }
    // The check list is reset after any start, so a later X1 start gets it in its reset state.
    m_uploadCheckList.reset();
}

void RetrieveTab::StartX1Transfer()
{
    m_labelBytes->clear();
    // The position goes to zero, while the range keeps the last maximum.
    setProgress(0, m_progressMax);
    m_memo->clear();
    m_memo->appendPlainText(QStringLiteral("Starting Nereon data tranfer"));
    m_buttonBegin->setEnabled(false);
    // Driver checks run only when the port is "USB"; if they fail, the start button is enabled
    // again.
    if (m_host->comPort() == QLatin1String("USB") && !CheckX1Drivers()) {
        m_buttonBegin->setEnabled(true);
        return;
    }
    m_buttonStop->setEnabled(true);
    insertLine(QStringLiteral("Starting connection to X1..."));

    auto thread = std::make_unique<TX1LiveThread>();
    thread->setPort(m_host->comPort().toLocal8Bit());
    thread->setDriversDir(m_host->driversFolder());
    thread->setUploadPage(m_uploadCheckList);
    startSession(std::move(thread));
    m_host->setConnection(true);
}

bool RetrieveTab::CheckX1Drivers()
{
    insertLine(QStringLiteral("Checking for X1 attachment USB drivers"));
    DriverRepair *drivers = m_host->driverRepair();
    if (!drivers)
        return true;
    bool repaired = false;
    // repair is asked only when checks are not skipped. A true result means errors were found, and
    // `repaired` tells whether the user chose to repair; either way this start ends.
    if (!drivers->skipDriverChecks() && drivers->repair(repaired)) {
        insertLine(QStringLiteral("USB driver / device errors detected."));
        if (repaired) {
            insertLine(QStringLiteral("User selected \"repair\""));
            insertLine(QStringLiteral("Start a fresh transfer now..."));
        } else {
            insertLine(QStringLiteral("Unable to proceed..."));
        }
        return false;
    }
    if (drivers->noDriverInstalled()) {
        QApplication::beep();
        drivers->checks().CopyDriverFiles();
        const QString folder = m_host->driversFolder();
        // On this system the driver is a udev rules file that "Install Drivers" puts in place; an
        // attachment plugged in before it was there is served once it is plugged in again.
        insertLine(QStringLiteral("X1 USB drivers NOT found.... install driver now."));
        // Inserted bottom-up: read top to bottom, the memo shows the Install Drivers hint, the
        // replug hint, "Required drivers copied to:", the folder, then "NOT found".
        insertLine(QStringLiteral("  \"") + folder + u'"');
        insertLine(QStringLiteral("Required drivers copied to:"));
        insertLine(QStringLiteral("  then unplug the USB cable and plug it in again."));
        insertLine(QStringLiteral("Press \"Install Drivers\" to install the USB rules file,"));
        m_buttonDrivers->setVisible(true);
        MessageBox::show(m_host->hostWindow(), QMessageBox::Information,
                         QStringLiteral("A driver file needs to be be installed|The USB driver files for the "
                                        "X1 multifuntion attachment need to be installed.\r\n\r\nPress "
                                        "\"Install Drivers\" to install the udev rules file ") +
                             kRulesFileName +
                             QStringLiteral(", which lets the system's cp210x driver serve the attachment "
                                            "(an administrator password is asked for). Then unplug the USB "
                                            "cable and plug it in again.\r\n\r\nThe driver files are "
                                            "located at:\r\n\r\n") +
                             folder,
                         QMessageBox::Ok, kDriverBoxOffset);
        return false;
    }
    // This is reached only when a driver is installed.
    if (drivers->attachmentMissing()) {
        QApplication::beep();
        insertLine(QStringLiteral("X1 attachment USB not found.... plug in cable now."));
        MessageBox::show(m_host->hostWindow(), QMessageBox::Information,
                         QStringLiteral("USB device not found|The X1 attachment USB was not found - plug in "
                                        "the USB cable.\r\n\r\nIf it is plugged in already, unplug it and "
                                        "plug it in again."),
                         QMessageBox::Ok, kBoxOffset);
        return false;
    }
    // If the USB library cannot be prepared, the start is refused after the driver and device
    // checks have passed.
    if (!drivers->checks().PrepareUsbLibrary()) {
        insertLine(QStringLiteral("Unable to load all required dll files. "));
        insertLine(QStringLiteral("Cannot proceed"));
        return false;
    }
    insertLine(QStringLiteral("USB drivers located."));
    return true;
}

void RetrieveTab::StartDR5Transfer()
{
    m_labelBytes->clear();
    setProgress(0, 0);
    m_memo->clear();
    m_memo->appendPlainText(QStringLiteral("Starting Nereon data transfer"));
    m_buttonDrivers->hide();
    m_buttonBegin->setEnabled(false);
    insertLine(QStringLiteral("Checking for DR5/X file Volume"));
    // The --volume switch, when one was given, is passed into the volume search.
    const QString root = Dr5Volume::FindDataVolume(m_host->dr5VolumeSwitch());
    if (!Dr5Volume::DataVolumePresent(root)) {
        insertLine(QStringLiteral("DR5/X Volume not found.... plug in USB cable, start now."));
        startFailed(
            QStringLiteral("DR5/X - USB device not found|The DR5/X file Volume was not found - plug in "
                           "the USB cable and start the file system."));
        return;
    }
    if (!Dr5Volume::DataFilesPresent(root)) {
        insertLine(QStringLiteral("DR5/X Dive log data files not found."));
        startFailed(QStringLiteral("DR5/X - Log data files not found|The DR5/X file Log data files were not "
                                   "found on this DR5/X."));
        return;
    }
    insertLine(QStringLiteral("Log data files located."));
    const QString diveFolder = Folders::current().storeFolder;
    // The store folder is created if it is missing, before the thread writes dive files into it.
    QDir().mkpath(diveFolder);
    m_buttonStop->setEnabled(true);
    insertLine(QStringLiteral("Starting connection to DR5/X..."));
    auto thread = std::make_unique<TDR5Thread>();
    thread->setVolumeRoot(root);
    thread->setDataFiles(diveFolder);
    // The connection is marked open only when the lock was taken and the thread started.
    if (startSession(std::move(thread)))
        m_host->setConnection(true);
}

void RetrieveTab::startFailed(const QString &box)
{
    QApplication::beep();
    insertLine(QStringLiteral("Cannot proceed."));
    MessageBox::show(m_host->hostWindow(), QMessageBox::Information, box, QMessageBox::Ok, kBoxOffset);
    // The start button is enabled again so that another try can be made.
    m_buttonBegin->setEnabled(true);
}

std::unique_ptr<SessionLock> RetrieveTab::takeTransferLock()
{
    // A lock on the store folder that is not locked is reported with its own error text, in the
    // memo and in a box titled "Dive log transfer".
    auto lock = std::make_unique<SessionLock>(SessionLock::transfer(Folders::current().storeFolder));
    if (lock->locked())
        return lock;
    insertLine(lock->errorString());
    startFailed(QStringLiteral("Dive log transfer|") + lock->errorString());
    // Abort is disabled because no session started.
    m_buttonStop->setEnabled(false);
    return nullptr;
}

bool RetrieveTab::startSession(std::unique_ptr<TDiveDownloadThread> thread)
{
    // Any earlier download session is interrupted and waited for, and its lock is released, before
    // a new lock is taken.
    stopSession();
    m_transferLock = takeTransferLock();
    if (!m_transferLock)
        return false;
    thread->setLowDive(0);
    // The dive range is fully open, from 0 to the largest int.
    thread->setHighDive(std::numeric_limits<int>::max());
    thread->setPIN(PINNumber);
    thread->setSaveIdentity(true);
    thread->setPausesForTesting(m_pauses);
    // Messages of an aborted session may still be queued; they never touch a later session.
    const auto current = [this, session = thread.get()] {
        // A message also passes when no session is held, for example one queued before
        // releaseSession ran; only a different session in m_session blocks it.
        return !m_session || m_session.get() == session;
    };
    connect(
        thread.get(), &TransferSession::transferMessage, this,
        [this, current](const QString &line, SessionState state) {
            if (!current())
                return;
            // The bar of a download that has closed is full, whether it ended or was aborted.
            if (state == SessionState::Closed)
                setProgress(m_progressMax, m_progressMax);
            transferMessage(line, state);
        },
        Qt::QueuedConnection);
    connect(
        thread.get(), &TDiveDownloadThread::transferProgress, this,
        [this, current](int total, int bytes) {
            if (current())
                transferProgress(total, bytes);
        },
        Qt::QueuedConnection);
    // An aborted session's results were taken at the abort.
    connect(
        thread.get(), &TransferSession::sessionEnded, this,
        [this, session = thread.get()](const SessionResults &results) {
            // This compares with the raw pointer: after Abort, m_session is null, so the queued
            // end is dropped, because Abort has already taken the results.
            if (m_session.get() == session)
                sessionEnded(results);
        },
        Qt::QueuedConnection);
    m_session = std::move(thread);
    m_session->start();
    return true;
}

void RetrieveTab::StartTDCTransfer()
{
    m_labelState->clear();
    // While a TDC-3 session runs, a start only clears the state label.
    if (m_tdcSession)
        return; // the running session ends on its own
    // Taken before the dialog, so that a refusal costs no typing.
    std::unique_ptr<SessionLock> lock = takeTransferLock();
    if (!lock)
        return;
    // If no session comes back, the function returns and the local lock is released as it goes out
    // of scope.
    m_tdcSession = PrepareTDCSession(m_host->hostWindow());
    if (!m_tdcSession)
        return;
    // The lock is kept for the session's whole life and released in stopTdcSession.
    m_tdcTransferLock = std::move(lock);
    TTDCLogThread *thread = m_tdcSession.get();
    thread->setWaitsForTesting(m_pauses);
    // A second start would be refused: the button says so while the session runs.
    m_buttonBegin->setEnabled(false);
    // Unlike download sessions, TDC-3 messages are not filtered by session.
    connect(thread, &TransferSession::transferMessage, this, &RetrieveTab::transferMessage,
            Qt::QueuedConnection);
    connect(
        thread, &TTDCLogThread::beep, this, [] { QApplication::beep(); }, Qt::QueuedConnection);
    connect(
        thread, &TransferSession::sessionEnded, this,
        [this, thread](const SessionResults &results) {
            // Only the session still held reaches sessionEnded.
            if (m_tdcSession.get() == thread)
                sessionEnded(results);
        },
        Qt::QueuedConnection);
    thread->start();
}

void RetrieveTab::stopTdcSession()
{
    if (!m_tdcSession)
        return;
    // Interrupted, then waited for; the session and then its lock are released only after the
    // thread has finished.
    m_tdcSession->requestInterruption();
    m_tdcSession->wait();
    m_tdcSession.reset();
    m_tdcTransferLock.reset();
}

void RetrieveTab::showState(SessionState state)
{
    switch (state) {
    case SessionState::Started:
        m_labelState->setText(QStringLiteral("Started process"));
        break;
    case SessionState::Open:
        m_labelState->setText(QStringLiteral("Connection Open"));
        break;
    case SessionState::Handshaking:
        m_labelState->setText(QStringLiteral("Performing handshake"));
        break;
    case SessionState::GettingData:
        m_labelState->setText(QStringLiteral("Getting data"));
        break;
    case SessionState::GettingDives:
        m_labelState->setText(QStringLiteral("Getting dives..."));
        break;
    // None and Closed leave the label; the Closed text is set by connectionClosed.
    case SessionState::None:
    case SessionState::Closed:
        break;
    }
}

void RetrieveTab::transferMessage(const QString &line, SessionState state)
{
    // A null line is a state-only message; an empty but non-null line still inserts an empty line.
    if (!line.isNull())
        insertLine(line.trimmed());
    showState(state);
    if (state == SessionState::Closed)
        connectionClosed();
}

// The X1 and DR5/VUR close once at their end, a TDC-3 session after each of its HTTP transfers.
void RetrieveTab::connectionClosed()
{
    // Enables start, disables Abort and tells the host the connection is closed, so the tabs may
    // move again.
    m_labelBytes->clear();
    m_host->setConnection(false);
    m_buttonBegin->setEnabled(true);
    m_buttonStop->setEnabled(false);
    m_labelState->setText(QStringLiteral("Closed Connection"));
}

void RetrieveTab::setProgress(int position, int maximum)
{
    // The stored position and maximum are what transferProgress adds to.
    m_progress = position;
    m_progressMax = maximum;
    // A bar whose maximum is 0 would show Qt's busy animation; it is empty instead.
    m_progressBar->setRange(0, std::max(maximum, 1));
    // The value is clipped to the range, so a position past the maximum shows a full bar.
    m_progressBar->setValue(std::min(position, std::max(maximum, 1)));
}

void RetrieveTab::transferProgress(int total, int bytes)
{
    // A total of 0 keeps the previous maximum, and the maximum grows to cover the position: with a
    // maximum of 1000 at position 900, 200 more bytes give position 1100 and maximum 1100.
    int maximum = total != 0 ? total : m_progressMax;
    if (m_progress + bytes > maximum)
        maximum = m_progress + bytes;
    setProgress(m_progress + bytes, maximum);
    // The byte label shows only once some bytes have arrived.
    if (m_progress > 0)
        m_labelBytes->setText(
            QStringLiteral("Uploaded %1 of about %2 bytes").arg(m_progress).arg(m_progressMax));
}

void RetrieveTab::sessionEnded(const SessionResults &results)
{
    // A session cut short (or a cloud session that met an error) says why where the state shows; its
    // memo holds the same line.
    if (!results.endReason.isEmpty())
        m_labelState->setText(results.endReason);
    // For a cloud session the TDC-3 thread is stopped and the start button is enabled unless a
    // download session runs.
    if (results.cloud) {
        // Its dives are in the store already.
        stopTdcSession();
        m_buttonBegin->setEnabled(!sessionRunning());
        Q_EMIT transferFinished();
        return;
    }
    // The session is released before the queued steps run, so a new transfer can take the lock
    // while they are still pending.
    releaseSession(results);
    sessionClosed(results);
}

void RetrieveTab::releaseSession(const SessionResults &results)
{
    // The thread has emitted sessionEnded but may still be finishing; wait makes sure it has
    // finished before it is freed.
    m_session->wait();
    if (results.device == ConfigReport::Device::X1) {
        X1_sn = results.serial;
        X1_Firmware = results.firmware;
    } else {
        // Any device other than X1 stores its serial and firmware as DR5.
        DR5_sn = results.serial;
        DR5_Firmware = results.firmware;
    }
    m_session.reset();
    m_transferLock.reset();
}

void RetrieveTab::sessionClosed(const SessionResults &results)
{
    // Each step runs as its own turn of the event loop, in this order.
    if (results.calibrationValid())
        QMetaObject::invokeMethod(
            this, [this, results] { saveCalibrations(results); }, Qt::QueuedConnection);
    // New dives are reported. Otherwise, if the device gave a serial, the dives already in the
    // store are registered and their bookmarks imported. showConfiguration is always queued last.
    if (!results.newDives.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, results] { reportNewDives(results); }, Qt::QueuedConnection);
    else if (!results.serial.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, results] { keepStoredDiveRecords(results); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this, results] { showConfiguration(results); }, Qt::QueuedConnection);
}

void RetrieveTab::saveCalibrations(const SessionResults &results)
{
    QString error;
    if (!TransferResults::saveCalibrations(results, &error))
        insertLine(QStringLiteral("PO2 calibrations not saved: ") + error);
}

void RetrieveTab::reportNewDives(const SessionResults &results)
{
    // Names come first, then the beep and the box. showDiveLogs then gives the file names that PDE
    // registration and bookmark import both use.
    const QString names = m_host->newDiveNames(results.newDives);
    QApplication::beep();
    const QString from =
        results.device == ConfigReport::Device::X1 ? QStringLiteral("X1") : QStringLiteral("DR5/X");
    MessageBox::show(
        m_host->hostWindow(), QMessageBox::Information,
        QStringLiteral("Dive data transfer status|The following dive numbers were copied from the ") + from +
            QStringLiteral(" and Nereon:\r\n\r\n") + names,
        QMessageBox::Ok, kResultOffset);
    const QStringList fileNames = m_host->showDiveLogs();
    QString error;
    if (!TransferResults::registerPdeDives(results, fileNames, &error))
        insertLine(QStringLiteral("Dives not registered for the PDE survey: ") + error);
    m_host->storeChanged();
    // The database upload is requested even when PDE registration failed.
    m_host->requestDatabaseUpload();
    importDeviceBookmarks(results, fileNames);
}

void RetrieveTab::keepStoredDiveRecords(const SessionResults &results)
{
    // With no new dives, file names are read from the store folder instead of from the Dive logs
    // window.
    const QStringList fileNames = StoreFiles::diveNames(Folders::current().storeFolder);
    QString error;
    if (!TransferResults::registerPdeDives(results, fileNames, &error))
        insertLine(QStringLiteral("Dives not registered for the PDE survey: ") + error);
    m_host->storeChanged();
    importDeviceBookmarks(results, fileNames);
}

void RetrieveTab::importDeviceBookmarks(const SessionResults &results, const QStringList &fileNames)
{
    int imported = 0;
    QString error;
    // Only a failure shows a box; a successful import shows nothing.
    if (!TransferResults::importDeviceBookmarks(results, fileNames, &imported, &error))
        MessageBox::show(m_host->hostWindow(), QMessageBox::Critical,
                         QStringLiteral("File error|Bookmarks of the new dives were not saved: ") + error,
                         QMessageBox::Ok, kBoxOffset);
}

void RetrieveTab::showConfiguration(const SessionResults &results)
{
    QString error;
    // A record that could not be saved is noted in the memo; the report is still built and shown.
    if (!TransferResults::saveConfigRecord(results, &error))
        insertLine(QStringLiteral("Configuration record not saved: ") + error);
    const ConfigReport::Report report = results.configReport();
    // Bad firmware gets an error box before the host shows the report.
    if (report.outcome == ConfigReport::Report::BadFirmware)
        MessageBox::show(m_host->hostWindow(), QMessageBox::Critical, QStringLiteral("Error|") + report.error,
                         QMessageBox::Ok, kBoxOffset);
    m_host->showConfigReport(report);
    Q_EMIT transferFinished();
}

void RetrieveTab::stopSession()
{
    if (!m_session)
        return;
    // The results of the stopped session are not read here, unlike in the Abort handler.
    m_session->requestInterruption();
    m_session->wait();
    m_session.reset();
    m_transferLock.reset();
}

void RetrieveTab::ButtonStopDodozavirurClick()
{
    const int chosen = m_radioGroupDiveComp->itemIndex();
    // Abort acts only with X1 or DR5 chosen, so a TDC-3 session is not stopped here.
    if (chosen != dcX1 && chosen != dcDR5)
        return;
    if (!m_session)
        return;
    m_session->requestInterruption();
    // Once the thread has finished, its results are read directly; releaseSession clears
    // m_session, so the queued sessionEnded is dropped.
    m_session->wait();
    // The dives saved before the abort are reported and registered as at a normal end.
    const SessionResults results = m_session->results();
    releaseSession(results);
    // After an abort only the new dives are reported. Calibrations, the configuration record and
    // transferFinished do not run.
    if (!results.newDives.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, results] { reportNewDives(results); }, Qt::QueuedConnection);
}

void RetrieveTab::askPin()
{
    QApplication::beep();
    const std::optional<QString> answer =
        InputBox::ask(m_host->hostWindow(), QStringLiteral("Special use PIN number"),
                      QStringLiteral("Enter PIN number"), QString::number(PINNumber), kResultOffset);
    if (!answer)
        return;
    bool ok = false;
    const int value = answer->trimmed().toInt(&ok);
    // Text that is not a number sets 0. A number is cast to 16 bits: 70000 becomes 4464 and -1
    // becomes 65535.
    PINNumber = ok ? std::uint16_t(value) : 0;
}

void RetrieveTab::askForcedDriverInstall()
{
    QApplication::beep();
    const std::optional<QString> text =
        InputBox::ask(m_host->hostWindow(), QStringLiteral("Forced driver install"),
                      QStringLiteral("Enter the device ID number"), QString(), kResultOffset);
    if (!text)
        return;
    const int answer = text->trimmed().toInt();
    // toInt gives 0 for text that is not a number, and that is ignored as well; only 61 and 62 are
    // accepted.
    if (answer != 61 && answer != 62)
        return;
    DriverRepair *drivers = m_host->driverRepair();
    if (!drivers)
        return;
    m_labelState->setText(QStringLiteral("Drivers located at:   ") + m_host->driversFolder());
    // 61 installs for kPidAttachment1, 62 for kPidAttachment2.
    drivers->forcedInstall(answer == 61 ? kPidAttachment1 : kPidAttachment2);
}
