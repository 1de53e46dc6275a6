#pragma once

#include "DiveTypes.h"
#include "IspEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

enum TX1USBState {
    x1None = 0,
    x1Started = 1,
    x1Open = 2,
    x1Handshaking = 3,
    x1GettingData = 4,
    x1GettingDive = 5,
    x1NewDiveDownload = 6, // never entered
    x1Closed = 7,
};

// One X1 download (or one check-list upload): opens the link, reads identity and header, saves every
// dive the store lacks as a sealed dive file, then reads bookmarks, calibrations and configuration.
// Runs once; the owner reads the results after the closing state has arrived.
class TX1LiveThread : public QThread
{
    Q_OBJECT
public:
    explicit TX1LiveThread(QObject *parent = nullptr);
    ~TX1LiveThread() override;

    void setPort(const QByteArray &port) { FPort = port; }
    void setDriversDir(const QString &dir) { FDriversDir = dir; }
    void setLowDive(int dive) { FLowDive = dive; }
    void setHighDive(int dive) { FHighDive = dive; }
    void setPIN(std::uint16_t pin) { FPIN = pin; }
    void setSaveIdentity(bool save) { FSaveIdentity = save; }
    void setUploadPage(std::optional<QByteArray> page) { FUploadPage = std::move(page); }
    // Tests against a simulator that needs no settling time leave the pauses out.
    void setPausesForTesting(bool enabled) { m_pauses = enabled; }

    QString SerialNumber() const { return FSerialNumber; }
    QString Firmware() const { return QString::fromLatin1(FFirmware); }
    TX1USBState State() const { return FState.load(); }
    int BytesTotal() const { return FBytesTotal; }
    int LowDive() const { return FLowDive; }
    int HighDive() const { return FHighDive; }
    // Time spent in the session's fixed pauses, for measuring the link against its wire time.
    qint64 PausedMs() const { return m_pausedMs; }

    // Read only after the thread has finished.
    const QList<TNewDiveUpload> &NewDives() const { return m_newDives; }
    const QByteArray &Bookmarks() const { return m_bookmarks; }           // 444 bytes, Valid 0 when not read
    const QByteArray &PO2CalibrateOK() const { return m_po2CalibrateOk; } // 507 bytes, 0xFF when not read
    const QByteArray &PO2CalibrateFail() const { return m_po2CalibrateFail; }
    const QByteArray &X1ConfigRecord() const { return m_x1ConfigRecord; } // 740 bytes, 0xFF fill

Q_SIGNALS:
    // A transfer line (with the state) or, with a null line, a state report; link logs carry state 0.
    void transferMessage(const QString &line, int state);
    // New expected total (or 0) and the bytes just transferred.
    void transferProgress(int bytesTotal, int bytes);

protected:
    void run() override;

private:
    void Execute();
    void Download();
    bool DownloadSteps(); // true: the link is open and the session ends with Close
    bool DownloadDives(); // false: go to Close
    bool DownloadDive(int i, bool first, std::int64_t &newestEnd, QByteArray &buffer);
    void FindLastSavedDive();
    void CloseSession();
    bool ReadPage(int page, char *buffer);
    bool WritePage(int page, const char *buffer);
    bool TransferPage(const std::function<int()> &attempt);
    bool stopping() const;
    bool disconnected();
    void postLine(const QString &line);
    void postState();
    void postProgress(int total, int bytes);
    void pause(int ms);

    QString FDriversDir;
    int FLowDive = 0;
    int FHighDive = 0x7FFFFFFF;
    std::atomic<TX1USBState> FState{x1None};
    QString FSerialNumber;
    QByteArray FFirmware;
    int FLastSavedDive = -1;
    int FBytesTotal = 0;
    QByteArray FPort = "USB";
    std::uint16_t FPIN = 0;
    bool FSaveIdentity = true;
    std::optional<QByteArray> FUploadPage;
    ISP_ENVIRONMENT IspEnvironment;

    bool m_pauses = true;
    std::atomic<qint64> m_pausedMs{0};
    bool m_linkOpen = false;
    bool m_disconnectionPosted = false;
    int m_firmwareNumber = 0;
    QList<TNewDiveUpload> m_newDives;
    QByteArray m_bookmarks;
    QByteArray m_po2CalibrateOk;
    QByteArray m_po2CalibrateFail;
    QByteArray m_x1ConfigRecord;
};
