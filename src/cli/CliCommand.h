#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

class QObject;
class QThread;

namespace Cli {

enum ExitCode { ExitOk = 0, ExitUsage = 1, ExitFailure = 2, ExitRefused = 3 };

QTextStream &out();
QTextStream &err();

// Prints "nrdlm-cli: message" on standard error and returns the code, for one-line failures.
int fail(int code, const QString &message);

// Starts a session thread and waits for its end, with the reports it queued to context delivered.
void runThread(QThread &thread, QObject &context);

struct Command
{
    QString name;
    QString synopsis; // arguments after the name
    QString summary;
    std::function<int(const QStringList &arguments)> run; // arguments after the name
    bool gui = false; // draws with fonts: runs under a (windowless) GUI application
};

} // namespace Cli
