/*
 * Keeps the store's device-serial map: each serial sits in the device section under a letter code,
 * and another map's aliases are copied into the alias section. Both writers take a StoreLock
 * before reading, so the codes they work out from what they read still fit when they write.
 * letterCode and letterCodeNumber convert between numbers and these codes.
 */
#include "SerialMap.h"

#include "Folders.h"
#include "IniFile.h"
#include "StoreFiles.h"
#include "StoreLock.h"

#include <QFileInfo>

namespace {

const QString kDevices = QLatin1String(SerialMap::kDeviceSection);
const QString kAliases = QLatin1String(SerialMap::kAliasSection);
constexpr qsizetype kMaxAliasLength = 1000;

// Position 1 gives 'a' and 26 gives 'z'.
QChar letterAt(int position)
{
    return QChar(u'a' + position - 1);
}

// Letter case is ignored: 'C' and 'c' both give 3.
int positionOf(QChar letter)
{
    return letter.toLower().unicode() - u'a' + 1;
}

// Always false, so a caller can end with write(...) || failed(ini, error) and return the error in
// one expression.
bool failed(const IniFile &ini, QString *error)
{
    if (error)
        *error = ini.errorString();
    return false;
}

} // namespace

namespace SerialMap {

QString filePath()
{
    return Folders::current().storeFolder + QLatin1String(kFileName);
}

QString letterCode(int number)
{
    // Example: 28 gives 28 / 26 = 1, which is 'a', and 28 % 26 = 2, which is 'b', so "ab"; 27
    // gives "aa".
    if (number <= 26)
        return QString(letterAt(number));
    const int rest = number % 26;
    return QString(letterAt(number / 26)) + letterAt(rest == 0 ? 26 : rest);
}

int letterCodeNumber(const QString &code)
{
    if (code.size() == 1)
        return positionOf(code[0]);
    if (code.size() == 2)
        return 26 * positionOf(code[0]) + positionOf(code[1]);
    return 0;
}

bool RegisterDeviceSerial(const QString &serial, QString *error)
{
    return RegisterDeviceSerial(serial, filePath(), error);
}

bool RegisterDeviceSerial(const QString &serial, const QString &mapPath, QString *error)
{
    // An empty serial counts as registered, and the map is not touched.
    if (serial.isEmpty())
        return true;
    // The new code follows the last one: other threads and processes must not register in between.
    const StoreLock lock(QFileInfo(mapPath).absolutePath());
    if (!lock.locked())
        return lock.refuse(error);
    IniFile ini(mapPath);
    const QStringList lines = ini.sectionValues(kDevices);
    for (const QString &line : lines) {
        // A line that holds the serial anywhere, in its key or its value, counts as already
        // registered.
        if (line.contains(serial))
            return true;
    }
    QString key = QStringLiteral("a");
    // The key is taken from the text before '=' on the section's last line: after "ab=..." comes
    // letterCode(28 + 1) = "ac".
    if (!lines.isEmpty())
        key = letterCode(letterCodeNumber(lines.last().section(u'=', 0, 0)) + 1);
    return ini.writeString(kDevices, key, serial) || failed(ini, error);
}

bool RebuildSerialMap(const QString &otherMapPath, QString *error)
{
    return RebuildSerialMap(otherMapPath, Folders::current().storeFolder, error);
}

bool RebuildSerialMap(const QString &otherMapPath, const QString &storeFolder, QString *error)
{
    const StoreLock lock(storeFolder);
    if (!lock.locked())
        return lock.refuse(error);
    IniFile ini(storeFolder + QLatin1String(kFileName));
    if (!ini.readable())
        return failed(ini, error);
    QStringList serials;
    for (const QString &line : ini.sectionValues(kDevices))
        serials << line.section(u'=', 1);
    // Serials read from the map come first, so only those from index known onward are new.
    const qsizetype known = serials.size();

    const QStringList files = StoreFiles::diveFiles(storeFolder);
    for (const QString &file : files) {
        // The first eight characters of a dive file's name are taken as its serial.
        const QString serial = file.left(8);
        if (!serials.contains(serial))
            serials << serial;
    }
    QList<std::pair<QString, QString>> added;
    for (qsizetype i = known; i < serials.size(); ++i)
        added.append({letterCode(int(i) + 1), serials[i]});
    if (!added.isEmpty() && !ini.writeStrings(kDevices, added))
        return failed(ini, error);

    // Without another map, updating the device section alone counts as success.
    if (otherMapPath.isEmpty() || !QFileInfo::exists(otherMapPath))
        return true;
    const IniFile other(otherMapPath);
    if (!other.readable())
        return failed(other, error);
    QList<std::pair<QString, QString>> aliases;
    for (const QString &line : other.sectionValues(kAliases)) {
        const qsizetype eq = line.indexOf(u'=');
        // Each line splits at its first '='; the value keeps at most kMaxAliasLength characters.
        aliases.append({line.left(eq), line.mid(eq + 1, kMaxAliasLength)});
    }
    return aliases.isEmpty() || ini.writeStrings(kAliases, aliases) || failed(ini, error);
}

} // namespace SerialMap
