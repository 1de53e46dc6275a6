/*
 * Holds console helpers shared by every command: lazily made stdout and stderr streams, one-line
 * failure reporting, and a blocking wait for a worker thread.
 */
#include "CliCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <cstdio>

namespace Cli {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(int code, const QString &message)
{
    // stdout is flushed first, so the error line appears after any output already written.
    out().flush();
    err() << "nrdlm-cli: " << message << Qt::endl;
    return code;
}

void runThread(QThread &thread, QObject &context)
{
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread.start();
    loop.exec();
    thread.wait();
    // Delivers events the thread posted to context, so its reports arrive before the caller goes
    // on.
    QCoreApplication::sendPostedEvents(&context);
}

} // namespace Cli
