#pragma once

#include "DiveRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// PDE_data.ini in the store: the DAN Project Dive Exploration state of every registered dive and the
// day of its last change, the diver's details, the project's website and the network proxy. Every
// operation opens the file afresh; none keeps it open. When the file is there but cannot be read,
// every change is refused with the reason in error and the file stays as it is.

enum TSubmitState {
    ssUnknown = 0,
    ssSurveyStart = 1,
    ssSurveyDone = 2,
    ssSubmitComplete = 3,
    ssSubmitError = 4,
    ssDoNotSubmit = 5,
};

namespace PdeData {

inline constexpr auto kFileName = "PDE_data.ini";
inline constexpr auto kDetailsSection = "Details";
inline constexpr auto kHomepagePath = "/research/projects/pde/index.asp";
inline constexpr auto kDefaultDanHost = "https://www.diversalertnetwork.org";

QString filePath(); // in the store folder

// The name shown for a state; a value from outside the range shows as "Unknown".
QString submitStateName(int state);

// Serial and dive number of a dive, "serial_number". From a file name: the name up to the first "_"
// at or after its 10th character (empty when there is none). From a record: DC_sn padded with "0" to
// 8 characters, "_", the dive number padded to 3 digits.
QString diveKeyFromFileName(const QString &fileName);
QString diveKeyFromRecord(const TDiveData &info);
// A key names a section of its own: an empty one, or one holding brackets, "=" or line ends, cannot.
bool isUsableKey(const QString &key);

// The dives whose sections hold both "state" and "date", in file order.
struct DiveStates
{
    QStringList keys;
    QStringList dates; // day numbers as stored
    // TSubmitState values as stored: one from outside the enumeration stays the number it is (shown
    // as "Unknown") and is never written back changed.
    QList<int> states;
    QString error; // the file is there but could not be read
};
DiveStates ReadAllStates();

// Writes the state and today's day number; only states 1 and 5 create a section. True when written;
// false with an empty error when the dive is not registered and the state does not register it.
bool SetDiveState(const QString &key, TSubmitState state, QString *error = nullptr);
bool EraseDive(const QString &key, QString *error = nullptr);
// Every named dive file whose dive is not yet registered gets the state ("survey required" for the
// dives found once in an older store, "do not submit" after a restore). The file is read once and
// written once.
bool RegisterDives(const QStringList &fileNames, TSubmitState state, QString *error = nullptr);
// The first dive file of the store whose name begins with the key (by name), or empty.
QString FindDiveFile(const QString &key);

// The project's website; DAN's PDE page when the file names none.
QString PdeHomepage();

// True only when both keys exist; a missing key leaves the caller's value in place.
bool ReadProxy(QString &host, QString &port);
bool WriteProxy(const QString &host, const QString &port, QString *error = nullptr);

} // namespace PdeData
