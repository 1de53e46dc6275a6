#pragma once

#include "DiveRecord.h"

#include <QByteArray>
#include <QString>

// The one way any part of the program reads a stored dive: unseal the file, recognise the device log
// (X1/DR5 or TDC-3 layout) and decode it into a TSWDive.

enum TLoadError { leSuccess = 0, leTooShort = 1, leNotKnown = 2, leDefective = 3 };

// Everything one load found out. Each load has its own: loads run on the main thread and on several
// workers at once, and a window shows the firmware of its own dive long after other loads ran.
struct DiveLoadResult
{
    TSWDive dive;              // the decoded record, on success
    QByteArray content;        // on refusal: the unsealed file content (empty for a defective log)
    int X1SamplePeriodx4 = -1; // sample period in quarter seconds
    float Base_Units = 0;      // depth units per atmosphere of water
    bool IsX1Dive = false;
    bool IsTDCDive = false;
    int LoadError = leNotKnown; // a TLoadError; leNotKnown also when the file could not be read
    QString FirmwareText;       // on success: the firmware of the device that logged the dive
};

// The largest dive file the loader reads. A sealed file is smaller than its payload, and no payload
// is larger than kMaxDivePayload; a larger file is refused unread.
inline constexpr qsizetype kMaxDiveFileSize = 32 * 1024 * 1024;

// No exception leaves either call: what cannot be loaded is refused.
bool LoadDiveRecord(const QString &fileName, DiveLoadResult &result);
// The same from a file's bytes, for callers that hold them already (and for fuzzing). fileName is the
// file's name (a folder is ignored): TDC-3 logs are recognised and named by it.
bool LoadDiveRecordFromBytes(QByteArray fileBytes, DiveLoadResult &result,
                             const QString &fileName = QString());

// True when the first two characters of a dive file's name read as a number from 18 to 34, the start
// of every TDC-3 serial.
bool isTdcFileName(const QString &fileName);
