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

QUrl cloudLogServer()
{
    return QUrl(
        read(QStringLiteral("Servers/CloudLogServer"), QStringLiteral("https://cloud.tidaldepth.com")));
}

} // namespace ServerSettings
