/*
 * Keeps VDB_data.ini in the store folder through IniFile: each dive key is a section with a state
 * and a day number, and the Details section may name the submit page. FindPendingDives lists the
 * dive files not yet marked, and MarkUploaded records a finished batch in one write.
 */
#include "VDBData.h"

#include "DiveFileName.h"
#include "Folders.h"
#include "IniFile.h"
#include "PdeData.h"
#include "StoreFiles.h"

namespace VDBData {
namespace {
const QString kDetails = QStringLiteral("Details");
const QString kSubmitPage = QStringLiteral("VDB_submitpage");
const QString kState = QStringLiteral("state");
const QString kDate = QStringLiteral("date");
} // namespace

QString filePath()
{
    return Folders::current().storeFolder + QLatin1String(kFileName);
}

Pending FindPendingDives()
{
    Pending pending;
    const IniFile ini(filePath());
    // An unreadable file yields an error and no list.
    if (!ini.readable()) {
        pending.error = ini.errorString();
        return pending;
    }
    for (const QString &name : StoreFiles::diveFiles(Folders::current().storeFolder)) {
        if (isDemoDive(name))
            continue;
        const QString key = PdeData::diveKeyFromFileName(name);
        // A file whose key is unusable is listed without any state lookup.
        if (PdeData::isUsableKey(key)) {
            // A dive without a section reads as state 0 and so stays pending.
            const int state = ini.readInteger(key, kState, 0);
            if (state == kStateUploaded || state == kStateDoNotSubmit)
                continue;
        }
        pending.fileNames << name;
    }
    return pending;
}

QString SubmitPage(const QString &defaultPage)
{
    const IniFile ini(filePath());
    return ini.readString(kDetails, kSubmitPage, defaultPage);
}

bool MarkUploaded(const QStringList &keys, int dayNumber, QString *error)
{
    QList<IniFile::Entry> entries;
    for (const QString &key : keys) {
        // Unusable keys get nothing written, just as FindPendingDives never looks them up.
        if (!PdeData::isUsableKey(key))
            continue;
        entries.append({key, kState, QString::number(kStateUploaded)});
        entries.append({key, kDate, QString::number(dayNumber)});
    }
    // With nothing to write the file is left alone and the call succeeds.
    if (entries.isEmpty())
        return true;
    IniFile ini(filePath());
    if (ini.writeEntries(entries))
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}

} // namespace VDBData
