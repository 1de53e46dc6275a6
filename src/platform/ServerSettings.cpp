/*
 * Resolves each server address from the settings file, falling back to a built-in URL. read opens
 * the settings afresh on each call and returns the trimmed value only when the name exists. server
 * builds the fallback, and while the test hook is on it first points that fallback at this
 * machine.
 */
#include "ServerSettings.h"

#include "Settings.h"
#include "SettingsKeys.h"

#include <atomic>

namespace ServerSettings {
namespace {

// Stays empty until setCaFileForThisRun; a non-empty value hides the CAFile setting.
QString runCaFile;
// Written by the test hook and read by every server() call; being atomic lets these run on
// different threads.
std::atomic<bool> closedDefaults = false;

QString read(const QString &name, const QString &defaultValue)
{
    const std::optional<Settings> settings = Settings::openForReading();
    if (!settings || !settings->valueExists(name))
        return defaultValue;
    return settings->readString(name, defaultValue).trimmed();
}

// A server's address: the setting, or else the built-in one.
QUrl server(const QString &name, const QString &builtIn)
{
    QUrl defaultUrl(builtIn);
    if (closedDefaults) {
        defaultUrl.setHost(QStringLiteral("127.0.0.1"));
        defaultUrl.setPort(9); // nothing listens on the discard port
    }
    return QUrl(read(name, defaultUrl.toString()));
}

} // namespace

QString caFile()
{
    if (!runCaFile.isEmpty())
        return runCaFile;
    return read(SettingsKeys::kServerCaFile, QString());
}

void setCaFileForThisRun(const QString &path)
{
    runCaFile = path;
}

QUrl importService()
{
    return server(SettingsKeys::kServerImportService, QStringLiteral("https://import.nereon-divelog.com"));
}

QUrl networkTestPage()
{
    return server(SettingsKeys::kServerNetworkTestPage, QStringLiteral("https://www.example.com/"));
}

QUrl diveDatabase()
{
    return server(SettingsKeys::kServerDiveDatabase,
                  QStringLiteral("https://divedb.nereon-divelog.com/script/live_graph/"));
}

QUrl diveDatabaseWebsite()
{
    // Read directly rather than through server(), so the test hook leaves this built-in address
    // unchanged.
    return QUrl(
        read(SettingsKeys::kServerDiveDatabaseWebsite, QStringLiteral("https://divedb.nereon-divelog.com/")));
}

QUrl updateServer()
{
    return server(SettingsKeys::kServerUpdate, QStringLiteral("https://www.nereon-divelog.com/updates.php"));
}

QUrl cloudLogServer()
{
    return server(SettingsKeys::kServerCloudLog, QStringLiteral("https://cloud.tidaldepth.com"));
}

void setClosedDefaultsForTesting(bool closed)
{
    closedDefaults = closed;
}

} // namespace ServerSettings
