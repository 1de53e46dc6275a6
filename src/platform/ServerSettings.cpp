#include "ServerSettings.h"

#include "Settings.h"

namespace ServerSettings {
namespace {

QString runCaFile;

QString read(const QString &name, const QString &defaultValue)
{
    const std::optional<Settings> settings = Settings::openForReading();
    if (!settings || !settings->valueExists(name))
        return defaultValue;
    return settings->readString(name, defaultValue).trimmed();
}

} // namespace

QString caFile()
{
    if (!runCaFile.isEmpty())
        return runCaFile;
    return read(QStringLiteral("Servers/CAFile"), QString());
}

void setCaFileForThisRun(const QString &path)
{
    runCaFile = path;
}

QUrl importService()
{
    return QUrl(
        read(QStringLiteral("Servers/ImportService"), QStringLiteral("https://import.nereon-divelog.com")));
}

QUrl networkTestPage()
{
    return QUrl(read(QStringLiteral("Servers/NetworkTestPage"), QStringLiteral("https://www.example.com/")));
}

QUrl diveDatabase()
{
    return QUrl(read(QStringLiteral("Servers/DiveDatabase"),
                     QStringLiteral("https://divedb.nereon-divelog.com/script/live_graph/")));
}

QUrl diveDatabaseWebsite()
{
    return QUrl(read(QStringLiteral("Servers/DiveDatabaseWebsite"),
                     QStringLiteral("https://divedb.nereon-divelog.com/")));
}

QUrl updateServer()
{
    return QUrl(read(QStringLiteral("Servers/UpdateServer"),
                     QStringLiteral("https://www.nereon-divelog.com/updates.php")));
}

QUrl cloudLogServer()
{
    return QUrl(
        read(QStringLiteral("Servers/CloudLogServer"), QStringLiteral("https://cloud.tidaldepth.com")));
}

} // namespace ServerSettings
