#pragma once

#include "DeviceWatch.h"
#include "SessionResults.h"
#include "StoreLock.h"
#include "TransferSession.h"

#include <QByteArray>
#include <QWidget>

#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class RadioGroup;
class RetrieveHost;
class TDiveDownloadThread;
class TTDCLogThread;

// The "Retrieve dives" tab: starts a transfer from the chosen dive computer, shows its lines,
// state and progress, and once the session has closed hands its results to the store and the window.
class RetrieveTab : public QWidget
{
    Q_OBJECT

public:
    enum Computer { dcX1 = 0, dcDR5 = 1, dcTDC3 = 2 };

    explicit RetrieveTab(RetrieveHost *host);
    ~RetrieveTab() override;

    RadioGroup *diveComputer() const { return m_radioGroupDiveComp; }
    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *startButton() const { return m_buttonBegin; }
    QPushButton *abortButton() const { return m_buttonStop; }
    QPushButton *driversButton() const { return m_buttonDrivers; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *bytesLabel() const { return m_labelBytes; }
    QLabel *stateLabel() const { return m_labelState; }
    // The memo's lines, newest first.
    QStringList memoLines() const;

    std::uint16_t PINNumber = 0;
    // The next X1 transfer sends this check list page; none clears it.
    void setUploadCheckList(std::optional<QByteArray> page) { m_uploadCheckList = std::move(page); }
    const std::optional<QByteArray> &uploadCheckList() const { return m_uploadCheckList; }
    // The dive computer chosen, as the radio group and the rest of the tab show it.
    void chooseDiveComputer(int index);
    int chosenDiveComputer() const;
    QString X1_sn;
    QString X1_Firmware;
    QString DR5_sn;
    QString DR5_Firmware;
    // Tests against a simulator leave out the session's settling pauses.
    void setSessionPausesForTesting(bool on) { m_pauses = on; }

    void ButtonBeginClick();
    void ButtonStopDodozavirurClick();
    void RadioGroupDiveCompClick(int index);
    void TabSheetUploadShow();
    void ButtonDriversClick();
    void askPin();
    void askForcedDriverInstall();
    // Watches for a DR5/VUR volume or an X1 attachment arriving in these places (the system's own
    // from the start); an arrival selects that dive computer and says so, unless a session runs.
    DeviceWatch *watchDevices(const DeviceWatch::Places &places);

Q_SIGNALS:
    // The session has closed and its results are handled (for whoever waits for it).
    void transferFinished();

private:
    std::optional<QByteArray> m_uploadCheckList;
    void createControls();
    void StartX1Transfer();
    // The attachment's drivers before an X1 transfer over "USB"; false stops the start.
    bool CheckX1Drivers();
    bool sessionRunning() const { return m_session || m_tdcSession; }
    void StartDR5Transfer();
    // Runs a download session (X1 or DR5/VUR) whose lines and progress this tab shows.
    bool startSession(std::unique_ptr<TDiveDownloadThread> thread);
    // The store's transfer lock, held for a whole session: a transfer of another program into the
    // store is refused meanwhile. Nothing, said with a box, while another holds it.
    std::unique_ptr<SessionLock> takeTransferLock();
    void startFailed(const QString &box);
    void StartTDCTransfer();
    void insertLine(const QString &line);
    void showState(SessionState state);
    // Any session's line or state.
    void transferMessage(const QString &line, SessionState state);
    void connectionClosed();
    void transferProgress(int total, int bytes);
    void stopTdcSession();
    void setProgress(int position, int maximum);
    // The one path for a session that has ended, whichever it was.
    void sessionEnded(const SessionResults &results);
    // Waits for the download session, keeps its device's identity and frees it.
    void releaseSession(const SessionResults &results);
    // After any X1 or DR5/VUR session: posts the follow-up work in its order.
    void sessionClosed(const SessionResults &results);
    void saveCalibrations(const SessionResults &results);
    void reportNewDives(const SessionResults &results);
    // The device's records for dives saved earlier: bookmarks they lack, PDE registration.
    void keepStoredDiveRecords(const SessionResults &results);
    void importDeviceBookmarks(const SessionResults &results, const QStringList &fileNames);
    void showConfiguration(const SessionResults &results);
    void stopSession();
    void deviceArrived(Computer computer, const QString &text);

    RetrieveHost *m_host;
    bool m_pauses = true;
    int m_progress = 0;
    int m_progressMax = 0;
    std::unique_ptr<TDiveDownloadThread> m_session;
    std::unique_ptr<SessionLock> m_transferLock; // held while m_session runs
    std::unique_ptr<TTDCLogThread> m_tdcSession;
    std::unique_ptr<SessionLock> m_tdcTransferLock; // held while m_tdcSession runs
    bool m_driversShownOnce = false;
    RadioGroup *m_radioGroupDiveComp = nullptr;
    QPushButton *m_buttonBegin = nullptr;
    QPushButton *m_buttonDrivers = nullptr;
    QGroupBox *m_group = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_labelBytes = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_labelState = nullptr;
    QPushButton *m_buttonStop = nullptr;
    std::unique_ptr<DeviceWatch> m_deviceWatch;
};
