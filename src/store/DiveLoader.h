#pragma once

#include "DiveRecord.h"

#include <QByteArray>
#include <QString>

// The one way any part of the program reads a stored dive: unseal the file, recognise the device log
// (X1/DR5 or TDC-3 layout) and decode it into a TSWDive.

enum TLoadError { leSuccess = 0, leTooShort = 1, leNotKnown = 2, leDefective = 3 };

struct DiveLoadResult
{
    TSWDive dive;              // the decoded record, on success
    QByteArray content;        // on refusal: the unsealed file content (empty for a defective log)
    int X1SamplePeriodx4 = -1; // sample period in quarter seconds
    float Base_Units = 0;      // depth units per atmosphere of water
    bool IsX1Dive = false;
    bool IsTDCDive = false;
};

bool LoadDiveRecord(const QString &fileName, DiveLoadResult &result);
// The same from a file's bytes, for callers that hold them already (and for fuzzing). fileName is the
// file's name (a folder is ignored): TDC-3 logs are recognised and named by it.
bool LoadDiveRecordFromBytes(QByteArray fileBytes, DiveLoadResult &result,
                             const QString &fileName = QString());

// True when the first two characters of a dive file's name read as a number from 18 to 34, the start
// of every TDC-3 serial.
bool isTdcFileName(const QString &fileName);

// Outcome of this thread's most recent load. Each thread sees its own: loads run on the main thread
// and on several workers at once.
int LoadError();
QString FirmwareText();
