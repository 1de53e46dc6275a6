#include "Commands.h"

#include "TX1LiveThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

namespace Cli {

namespace {

int runX1(const QStringList &arguments)
{
    const QString usage =
        QStringLiteral("usage: nrdlm-cli transfer x1 [--port=PATH|USB] [--pin=N] [--upload-page FILE]");
    QByteArray port = "USB";
    std::uint16_t pin = 0;
    std::optional<QByteArray> upload;
    for (int k = 0; k < arguments.size(); ++k) {
        const QString &a = arguments.at(k);
        if (a.startsWith(QLatin1String("--port="))) {
            port = a.mid(7).toLocal8Bit();
        } else if (a.startsWith(QLatin1String("--pin="))) {
            bool ok = false;
            const uint value = a.mid(6).toUInt(&ok);
            if (!ok || value > 0xFFFF)
                return fail(ExitUsage, QStringLiteral("the PIN is a number from 0 to 65535"));
            pin = std::uint16_t(value);
        } else if (a == QLatin1String("--upload-page") && k + 1 < arguments.size()) {
            QFile file(arguments.at(++k));
            if (!file.open(QIODevice::ReadOnly))
                return fail(ExitFailure, QStringLiteral("cannot read %1").arg(file.fileName()));
            upload = file.read(528).leftJustified(528, '\0');
        } else {
            return fail(ExitUsage, usage);
        }
    }
    if (port.isEmpty())
        return fail(ExitUsage, usage);

    TX1LiveThread thread;
    thread.setPort(port);
    thread.setPIN(pin);
    thread.setUploadPage(upload);
    QObject context;
    bool failed = false;
    int total = 0;
    qint64 done = 0;
    QObject::connect(
        &thread, &TX1LiveThread::transferMessage, &context,
        [&](const QString &line, int) {
            if (line.isNull())
                return;
            // Lines of the session that report it did not do its job.
            if (line.startsWith(QLatin1String("FAIL:")) || line.startsWith(QLatin1String("ERROR:  ")) ||
                line.startsWith(QLatin1String("ERROR / ")) ||
                line == QLatin1String("Unable to load USB driver") ||
                line == QLatin1String("Unable to retrieve bookmark data."))
                failed = true;
            QString text = line;
            if (text.endsWith(u'\n'))
                text.chop(1);
            out() << text << '\n';
            out().flush();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &thread, &TX1LiveThread::transferProgress, &context,
        [&](int newTotal, int bytes) {
            if (newTotal)
                total = newTotal;
            done += bytes;
            if (bytes)
                out() << "progress " << done << '/' << total << '\n';
        },
        Qt::QueuedConnection);
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread.start();
    loop.exec();
    thread.wait();
    QCoreApplication::sendPostedEvents(&context);

    out() << "New dives: " << thread.NewDives().size() << '\n';
    for (const TNewDiveUpload &dive : thread.NewDives())
        out() << dive.DiveNumber << '\t' << dive.FileName << '\n';
    out().flush();
    return failed || thread.State() != x1Closed ? int(ExitFailure) : int(ExitOk);
}

} // namespace

Command transferCommand()
{
    return {
        QStringLiteral("transfer"),
        QStringLiteral("x1 [--port=PATH|USB] [--pin=N] [--upload-page FILE] | "
                       "tdc3 [--server=URL] [--add SN NAME]... [--erase]"),
        QStringLiteral("Download new dives from an X1 (or send it one page), or fetch a TDC-3's logs from "
                       "its cloud server (--add registers units, --erase forgets them)."),
        [](const QStringList &arguments) {
            if (!arguments.isEmpty() && arguments.first() == QLatin1String("tdc3"))
                return runTransferTdc3(arguments.mid(1));
            if (arguments.isEmpty() || arguments.first() != QLatin1String("x1"))
                return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli transfer x1 [--port=PATH|USB] "
                                                      "[--pin=N] [--upload-page FILE]\n"
                                                      "       nrdlm-cli transfer tdc3 [--server=URL] "
                                                      "[--add SN NAME]... [--erase]"));
            return runX1(arguments.mid(1));
        }};
}

} // namespace Cli
