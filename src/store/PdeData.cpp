/*
 * Keeps PDE_data.ini through IniFile, which is opened afresh on each call. Changes that depend on
 * the file's current content follow one order: take the store lock, open the file, refuse when it
 * is unreadable, then write. Failures go through failed, which copies the IniFile's reason into
 * error and returns false, so that "write || failed(...)" yields the result in one expression.
 * Dive sections are named by keys of the form "serial_number".
 */
#include "PdeData.h"

#include "DayNumber.h"
#include "Folders.h"
#include "IniFile.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "StoreFiles.h"
#include "StoreLock.h"

#include <QSet>

namespace {

const QString kState = QStringLiteral("state");
const QString kDate = QStringLiteral("date");
const QString kProxyHost = QStringLiteral("proxyIP");
const QString kProxyPort = QStringLiteral("proxyPort");

QString details()
{
    return QLatin1String(PdeData::kDetailsSection);
}

bool registered(const IniFile &ini, const QString &key)
{
    return ini.valueExists(key, kState) && ini.valueExists(key, kDate);
}

// Always returns false, so it can close an || chain after a write that failed.
bool failed(const IniFile &ini, QString *error)
{
    if (error)
        *error = ini.errorString();
    return false;
}

// Held while a change depends on what the file holds, so another process cannot change it between.
StoreLock lockStore()
{
    return StoreLock(Folders::current().storeFolder);
}

QString today()
{
    return QString::number(DayNumber::today());
}

} // namespace

namespace PdeData {

QString filePath()
{
    return Folders::current().storeFolder + QLatin1String(kFileName);
}

bool isUsableKey(const QString &key)
{
    // Rejects the characters that would end a section header, start a value, or break a line, so a
    // key cannot spill into the file's syntax.
    if (key.isEmpty())
        return false;
    for (QChar c : key) {
        if (c == u'[' || c == u']' || c == u'\r' || c == u'\n' || c == u'=')
            return false;
    }
    return true;
}

QString submitStateName(int state)
{
    switch (state) {
    case ssSurveyStart:
        return QStringLiteral("Survey req'd");
    case ssSurveyDone:
        return QStringLiteral("Ready to send");
    case ssSubmitComplete:
        return QStringLiteral("Completed");
    case ssSubmitError:
        return QStringLiteral("Network error");
    case ssDoNotSubmit:
        return QStringLiteral("Do not submit");
    default:
        return QStringLiteral("Unknown");
    }
}

QString diveKeyFromFileName(const QString &fileName)
{
    // The search starts at index 9, so the "_" straight after an 8-digit serial is passed over.
    // Example: "00012345_007_x" gives "00012345_007".
    const qsizetype end = fileName.indexOf(u'_', 9);
    return end < 0 ? QString() : fileName.left(end);
}

QString diveKeyFromRecord(const TDiveData &info)
{
    // Example: serial "1234" and dive 7 give "00001234_007". Longer values are kept whole, not
    // cut.
    return info.dcSerialText().rightJustified(8, u'0') + u'_' +
           QString::number(info.DiveNumber).rightJustified(3, u'0');
}

DiveStates ReadAllStates()
{
    const IniFile ini(filePath());
    DiveStates result;
    // The error is recorded, but the sections are still walked, so the caller gets whatever the
    // reader returns alongside it.
    result.error = ini.readable() ? QString() : ini.errorString();
    for (const QString &section : ini.sections()) {
        if (!registered(ini, section))
            continue;
        result.keys.append(section);
        result.dates.append(ini.readString(section, kDate, QStringLiteral("0")));
        result.states.append(ini.readInteger(section, kState, ssUnknown));
    }
    return result;
}

bool SetDiveState(const QString &key, TSubmitState state, QString *error)
{
    if (error)
        error->clear();
    // An unusable key returns false with the error left cleared, the same as an unregistered dive.
    if (!isUsableKey(key))
        return false;
    const StoreLock lock = lockStore();
    if (!lock.locked())
        return lock.refuse(error);
    IniFile ini(filePath());
    if (!ini.readable())
        return failed(ini, error);
    // Only survey start and do-not-submit may create a section; every other state needs an
    // existing one.
    if (state != ssSurveyStart && state != ssDoNotSubmit && !ini.sectionExists(key))
        return false;
    // Both values go in one write, so the state and its date change together.
    return ini.writeStrings(key, {{kState, QString::number(int(state))}, {kDate, today()}}) ||
           failed(ini, error);
}

bool EraseDive(const QString &key, QString *error)
{
    // An empty key is refused before the lock is taken, with error left as the caller had it.
    if (key.isEmpty())
        return false;
    const StoreLock lock = lockStore();
    if (!lock.locked())
        return lock.refuse(error);
    IniFile ini(filePath());
    if (!ini.readable())
        return failed(ini, error);
    // Nothing to erase: the file is not touched (nor made, which would show the DAN tab).
    return !ini.sectionExists(key) || ini.eraseSection(key) || failed(ini, error);
}

bool RegisterDives(const QStringList &fileNames, TSubmitState state, QString *error)
{
    const StoreLock lock = lockStore();
    if (!lock.locked())
        return lock.refuse(error);
    IniFile ini(filePath());
    if (!ini.readable())
        return failed(ini, error);
    QList<IniFile::Entry> entries;
    QSet<QString> added;
    const QString stateText = QString::number(int(state));
    const QString date = today();
    for (const QString &name : fileNames) {
        const QString key = diveKeyFromFileName(name);
        // Section names compare without regard to case, as the file does.
        if (!isUsableKey(key) || added.contains(key.toLower()) || registered(ini, key))
            continue;
        added.insert(key.toLower());
        entries.append({key, kState, stateText});
        entries.append({key, kDate, date});
    }
    // With nothing new to add, it returns true without writing, so a missing file is not created.
    return entries.isEmpty() || ini.writeEntries(entries) || failed(ini, error);
}

QString FindDiveFile(const QString &key)
{
    if (key.isEmpty())
        return QString();
    // Compared as text rather than used as a file pattern: a key from the file may hold anything.
    const QStringList files = StoreFiles::diveFiles(Folders::current().storeFolder);
    for (const QString &file : files) {
        if (file.startsWith(key, Qt::CaseInsensitive))
            return file;
    }
    return QString();
}

QString PdeHomepage()
{
    QString host = QLatin1String(kDefaultDanHost);
    // A host from the settings replaces the default DAN host; the homepage path is added to it
    // afterwards.
    if (const std::optional<Settings> settings = Settings::openForReading())
        host = settings->readString(SettingsKeys::kServerDanPage, host);
    const IniFile ini(filePath());
    // A PDE_homepage value in the file takes precedence over the host-based address.
    return ini.readString(details(), QStringLiteral("PDE_homepage"), host + QLatin1String(kHomepagePath));
}

bool ReadProxy(QString &host, QString &port)
{
    const IniFile ini(filePath());
    const bool hasHost = ini.valueExists(details(), kProxyHost);
    const bool hasPort = ini.valueExists(details(), kProxyPort);
    if (hasHost)
        host = ini.readString(details(), kProxyHost);
    if (hasPort)
        port = ini.readString(details(), kProxyPort);
    return hasHost && hasPort;
}

bool WriteProxy(const QString &host, const QString &port, QString *error)
{
    IniFile ini(filePath());
    // Writes both values in one call; no store lock is taken and readability is not checked first.
    return ini.writeStrings(details(), {{kProxyHost, host}, {kProxyPort, port}}) || failed(ini, error);
}

} // namespace PdeData
