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

CliResult runCli(const QStringList &arguments, int timeoutMs = 60000);
