#pragma once

#include <QByteArray>
#include <QStringList>

// Runs nrdlm-cli in the test's home and collects what it printed.
struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The nrdlm-cli program of this build.
QString cliPath();

CliResult runCli(const QStringList &arguments, int timeoutMs = 60000);

// The non-empty lines of what it printed.
inline QStringList lines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}
