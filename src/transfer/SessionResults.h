#pragma once

#include "BookMark.h"
#include "ConfigReport.h"
#include "DiveTypes.h"
#include "FlashLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TDR5Thread;
class TDiveDownloadThread;
class TX1LiveThread;

// What a finished session leaves behind, handed over by the session when it ends.
struct SessionResults
{
    ConfigReport::Device device = ConfigReport::Device::X1;
    QString serial;   // digits only
    QString firmware; // as the session gives it
    QList<TNewDiveUpload> newDives;
    QByteArray bookmarks;     // bookmark page, 444 bytes; not valid when unread
    QByteArray calibrationOk; // calibration pages, 507 bytes; 0xFF when unread
    QByteArray calibrationFail;
    QByteArray configRecord; // 740 (X1) or 424 (DR5/VUR) bytes; 0xFF when unread
    // Why the session ended before its normal end, or a TDC-3 session's first error; empty otherwise.
    QString endReason;
    FlashLayout layout; // where the calibration pages were read
    // A TDC-3 session: its dives went to the store as they came; it has none of the records above.
    bool cloud = false;
    bool errorPosted = false; // the TDC-3 session met an error
    bool registered = false;  // its registration brought a token
    int divesImported = 0;

    static SessionResults fromX1(const TX1LiveThread &thread);
    static SessionResults fromDR5(const TDR5Thread &thread);

    bool calibrationValid() const;
    bool bookmarksValid() const;
    // The report that belongs to this session's configuration record.
    ConfigReport::Report configReport(const QLocale &locale = QLocale::system()) const;
};

// Turns a finished session into what the store keeps: the bookmarks of its new dives, its
// calibration files, its configuration record and the PDE registration of its new dives. Every
// step refuses to write over a file it could not read and says why in error.
namespace TransferResults {

// The bookmarks of the page whose dive file is listed and whose dive is new in this session or has no
// bookmark in the store yet (stored: the store's bookmarks), so that a later session brings those a
// cut one missed. fileNames: the store's dive file names without extension, as the dive list holds them.
QList<TBookMark> deviceBookmarks(const SessionResults &session, const QStringList &fileNames,
                                 const QList<TBookMark> &stored);
// Each bookmark replaces a stored one of the same dive file and time; the store holds each once.
bool importBookmarks(const QList<TBookMark> &marks, QString *error = nullptr);

bool saveCalibrations(const SessionResults &session, QString *error = nullptr);

// The raw record beside the store's files (LastConfig.x1 / LastConfig.dr5), when it is valid.
QString configRecordPath(ConfigReport::Device device);
bool saveConfigRecord(const SessionResults &session, QString *error = nullptr);

// Registers the session's new X1 dives for the PDE survey unless they already have a known state, and
// every listed dive of the same X1 that is not registered at all (saved by a session that was cut).
bool registerPdeDives(const SessionResults &session, const QStringList &fileNames, QString *error = nullptr);

// The device's bookmarks for the listed dives that lack them (deviceBookmarks), imported.
bool importDeviceBookmarks(const SessionResults &session, const QStringList &fileNames, int *imported,
                           QString *error = nullptr);

// Everything above for a session run without a window; lines get what was done and what failed.
bool storeAll(const SessionResults &session, QStringList *lines);

} // namespace TransferResults
