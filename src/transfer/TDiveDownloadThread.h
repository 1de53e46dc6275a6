#pragma once

#include "DiveTypes.h"
#include "FlashLayout.h"
#include "TransferSession.h"
#include "X1Pages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>

// What sets the X1 and the DR5/VUR apart in the steps they share.
struct DiveDownloadFormat
{
    int pageSize;          // 528 for the X1, 512 for the DR5/VUR
    QString deviceName;    // "X1" or "DR5" in the transfer lines
    int diveHeaderSize;    // bytes of the dive header that are checked and must fit the two pages
    int imageBaseSize;     // expected image size before the gas table and samples
    QString firmwareValue; // settings values written when the identity is saved
    QString serialValue;
    bool settlingPauses = true; // false when pages come from a local file: nothing needs the time
};

// The dive download that the X1 and the DR5/VUR sessions share: from the dive count on it finds the
// last saved dive, saves every new dive sealed and loads it back, then reads bookmarks, calibrations
// and configuration. A session subclass reads the pages and says how its device differs. Runs once;
// its results come with sessionEnded.
class TDiveDownloadThread : public TransferSession
{
    Q_OBJECT
public:
    ~TDiveDownloadThread() override;

    void setLowDive(int dive) { FLowDive = dive; }
    void setHighDive(int dive) { FHighDive = dive; }
    void setPIN(std::uint16_t pin) { FPIN = pin; }
    void setSaveIdentity(bool save) { FSaveIdentity = save; }
    // Tests against a device that needs no settling time leave the pauses out.
    void setPausesForTesting(bool enabled) { m_pauses = enabled; }

    QString SerialNumber() const { return FSerialNumber; }
    QString Firmware() const { return QString::fromLatin1(FFirmware); }
    int BytesTotal() const { return FBytesTotal; }
    int LowDive() const { return FLowDive; }
    int HighDive() const { return FHighDive; }
    // Time spent in the session's fixed pauses, for measuring a session against its bound.
    qint64 PausedMs() const { return m_pausedMs; }

    // Read only after the thread has finished.
    // Why the session ended before its normal end; empty when it ran to its end.
    QString EndReason() const { return m_endReason; }
    const QList<TNewDiveUpload> &NewDives() const { return m_newDives; }
    const QByteArray &Bookmarks() const { return m_bookmarks; }           // 444 bytes, Valid 0 when not read
    const QByteArray &PO2CalibrateOK() const { return m_po2CalibrateOk; } // 507 bytes, 0xFF when not read
    const QByteArray &PO2CalibrateFail() const { return m_po2CalibrateFail; }
    FlashLayout Layout() const { return m_layout; }
    // Everything above as the session leaves it.
    virtual SessionResults results() const = 0;

Q_SIGNALS:
    // Diagnostic logs carry SessionState::None.
    // New expected total (or 0) and the bytes just transferred.
    void transferProgress(int bytesTotal, int bytes);

protected:
    TDiveDownloadThread(DiveDownloadFormat format, QObject *parent);

    // The session's page read with its retries; false ends the session.
    virtual bool ReadDevicePage(int page, char *buffer) = 0;
    virtual bool stopping() const;
    // Index pages as read, turned into the X1's little-endian entries.
    virtual void ConvertIndexPage(char *) {}
    // The device text at offset 328 of the image.
    virtual QByteArray DeviceText() const = 0;
    // Last touches to a dive image once all its pages are in.
    virtual void FinishDiveImage(QByteArray &, const X1Pages::IndexEntry &) {}
    virtual int ConfigurationPage() const = 0;
    // Keeps a valid configuration page; false when the page is not valid.
    virtual bool TakeConfiguration(const QByteArray &page) = 0;

    // Saves the identity when asked, applies the PIN to the serial number and registers it.
    void RegisterIdentity();
    // From the dive count on, up to the configuration; returns when the session should close.
    void DownloadDives(int diveCount);

    // The last steps of every session: the closing state with its line, then the results.
    void closeSession(const QString &line);
    void postLine(const QString &line);
    // A line that says why the session ends early; the last one is its end reason.
    void postFailure(const QString &line);
    // An end reason not yet posted; it becomes a line when the session ends with it.
    void setEndReason(const QString &reason);
    // An error raised inside the session ends it with the error's text as its reason.
    void noteError(const std::exception &error);
    // Before the closing state: a session that did not reach its normal end posts why.
    void settleEndReason();
    // The session did all it set out to do.
    void markCompleted() { m_completed = true; }
    void postState();
    void postLog(const QString &line);
    void postProgress(int total, int bytes);
    void pause(int ms);

    const DiveDownloadFormat m_format;
    FlashLayout m_layout; // the device's, once the session knows it
    int FLowDive = 0;
    int FHighDive = 0x7FFFFFFF;
    QString FSerialNumber;
    QByteArray FFirmware;
    int FLastSavedDive = -1;
    int FBytesTotal = 0;
    std::uint16_t FPIN = 0;
    bool FSaveIdentity = true;

private:
    bool DownloadDive(int i, bool first, std::int64_t &newestEnd, QByteArray &buffer);
    void FindLastSavedDive();
    bool ReadIndexPage(int page, char *buffer);

    bool m_completed = false;
    QString m_endReason;
    bool m_endReasonPosted = false;
    bool m_pauses = true;
    std::atomic<qint64> m_pausedMs{0};
    QList<TNewDiveUpload> m_newDives;
    QByteArray m_bookmarks;
    QByteArray m_po2CalibrateOk;
    QByteArray m_po2CalibrateFail;
};
