#pragma once

#include <QString>
#include <QStringList>

// VDB_data.ini in the store: which dives went to the online dive database (state 3; state 5 keeps a
// dive back for good) and, optionally, the database's submit page.
namespace VDBData {

inline constexpr auto kFileName = "VDB_data.ini";
inline constexpr int kStateUploaded = 3;
inline constexpr int kStateDoNotSubmit = 5;

QString filePath(); // in the store folder

// The stored dive files still to upload, in directory order: names holding "DemoDive" and dives whose
// section has state 3 or 5 are left out. error is set when VDB_data.ini is there but unreadable: then
// nothing is listed, since every dive would look new.
struct Pending
{
    QStringList fileNames; // without folder
    QString error;
};
Pending FindPendingDives();

// VDB_data.ini's submit page when it names one, else defaultPage.
QString SubmitPage(const QString &defaultPage);

// Marks the dives (by key) uploaded on the given day, in one replacement of the file.
bool MarkUploaded(const QStringList &keys, int dayNumber, QString *error = nullptr);

} // namespace VDBData
