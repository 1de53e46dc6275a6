/*
 * Starts the nrdlm-cli program built with this test, waits for it to finish, and returns its exit
 * code and both output streams.
 */
#include "CliRunner.h"

#include <QProcess>

QString cliPath()
{
    return QStringLiteral(NRDLM_CLI_PATH);
}

CliResult runCli(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(cliPath(), arguments);
    CliResult result;
    // On timeout the process is killed and reaped, and the default result (exit code -1, no
    // output) is returned; a crash also reports -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
