#include "SerialMap.h"

#include "DiveFileName.h"
#include "Folders.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

const QString kDevices = QLatin1String(SerialMap::kDeviceSection);
const QString kAliases = QLatin1String(SerialMap::kAliasSection);
constexpr qsizetype kMaxAliasLength = 1000;

QChar letterAt(int position)
{
    return QChar(u'a' + position - 1);
}

int positionOf(QChar letter)
{
    return letter.toLower().unicode() - u'a' + 1;
}

// Several transfer threads may register at once; each registration reads and writes the map whole.
QMutex &registrationLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

namespace SerialMap {

QString filePath()
{
    return Folders::current().storeFolder + QLatin1String(kFileName);
}

QString letterCode(int number)
{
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

void RegisterDeviceSerial(const QString &serial)
{
    RegisterDeviceSerial(serial, filePath());
}

void RegisterDeviceSerial(const QString &serial, const QString &mapPath)
{
    if (serial.isEmpty())
        return;
    QMutexLocker locker(&registrationLock());
    IniFile ini(mapPath);
    const QStringList lines = ini.sectionValues(kDevices);
    for (const QString &line : lines) {
        if (line.contains(serial))
            return;
    }
    QString key = QStringLiteral("a");
    if (!lines.isEmpty())
        key = letterCode(letterCodeNumber(lines.last().section(u'=', 0, 0)) + 1);
    ini.writeString(kDevices, key, serial);
}

void RebuildSerialMap(const QString &otherMapPath)
{
    RebuildSerialMap(otherMapPath, Folders::current().storeFolder);
}

void RebuildSerialMap(const QString &otherMapPath, const QString &storeFolder)
{
    QMutexLocker locker(&registrationLock());
    IniFile ini(storeFolder + QLatin1String(kFileName));
    QStringList serials;
    for (const QString &line : ini.sectionValues(kDevices))
        serials << line.section(u'=', 1);
    const qsizetype known = serials.size();

    const QStringList files = QDir(storeFolder)
                                  .entryList({QStringLiteral("*") + QLatin1String(kDiveFileExtension)},
                                             QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        const QString serial = file.left(8);
        if (!serials.contains(serial))
            serials << serial;
    }
    QList<std::pair<QString, QString>> added;
    for (qsizetype i = known; i < serials.size(); ++i)
        added.append({letterCode(int(i) + 1), serials[i]});
    if (!added.isEmpty())
        ini.writeStrings(kDevices, added);

    if (otherMapPath.isEmpty() || !QFileInfo::exists(otherMapPath))
        return;
    const IniFile other(otherMapPath);
    QList<std::pair<QString, QString>> aliases;
    for (const QString &line : other.sectionValues(kAliases)) {
        const qsizetype eq = line.indexOf(u'=');
        aliases.append({line.left(eq), line.mid(eq + 1, kMaxAliasLength)});
    }
    if (!aliases.isEmpty())
        ini.writeStrings(kAliases, aliases);
}

} // namespace SerialMap
