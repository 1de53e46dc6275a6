#pragma once

#include <QString>
#include <QUrl>

// Addresses of the servers the program talks to. Each is a value under [Servers] in the settings, with
// a default used when the value is absent, so private servers and tests can stand in for them.
namespace ServerSettings {

// Extra CA certificate file (PEM) trusted beside the system store; empty for none. A file given for
// this run (nrdlm-cli --ca-file) wins over the setting.
QString caFile();
// Set once at start-up, before any thread exists.
void setCaFileForThisRun(const QString &path);
// Base address of the maker's import service that re-keys legacy server-keyed dive files.
QUrl importService();
// A well-known public page fetched once to tell whether the network is reachable.
QUrl networkTestPage();
// The online dive database's submit page (VDB_data.ini may name another) and its public website.
QUrl diveDatabase();
QUrl diveDatabaseWebsite();
// The update server's page that answers which program version is current.
QUrl updateServer();
// Base address of the TDC-3 cloud log server.
QUrl cloudLogServer();

// Test hook: the built-in addresses of the servers above become a closed port on this machine, so
// that no test reaches a real server; values in the settings still count.
void setClosedDefaultsForTesting(bool closed);

} // namespace ServerSettings
