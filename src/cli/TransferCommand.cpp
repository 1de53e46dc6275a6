/*
 * Adds the transfer subcommand, which downloads dives from an X1 over a port or from a DR5 volume;
 * tdc3 is handed to runTransferTdc3. transferCommand takes the store's transfer lock, then runX1
 * or runDr5 parses its options, sets up the matching download thread and passes it to runSession.
 * runSession prints the thread's lines and progress while runThread runs it. It then stores the
 * session's results as the window does and turns the outcome into an exit code.
 */
#include "Commands.h"

#include "Dr5Volume.h"
#include "Folders.h"
#include "SessionResults.h"
#include "StoreLock.h"
#include "TDR5Thread.h"
#include "TX1LiveThread.h"

#include <QDir>
#include <QFile>

namespace Cli {

namespace {

// Runs one transfer session to its end: its lines and progress on standard output, then the new dives;
// then keeps what the window keeps of it.
int runSession(TDiveDownloadThread &thread)
{
    // The connections below are queued with context as receiver, so the lambdas run in this thread
    // rather than the download thread, and they capture these locals by reference.
    QObject context;
    bool failed = false;
    SessionResults session;
    int total = 0;
    qint64 done = 0;
    QObject::connect(
        &thread, &TDiveDownloadThread::transferMessage, &context,
        [&](const QString &line, SessionState) {
            // A null line carries nothing to print and is skipped.
            if (line.isNull())
                return;
            // Lines of the session that report it did not do its job.
            if (line.startsWith(QLatin1String("FAIL:")) || line.startsWith(QLatin1String("ERROR:  ")) ||
                line.startsWith(QLatin1String("ERROR / ")) ||
                line == QLatin1String("Unable to load USB driver") ||
                line == QLatin1String("Unable to retrieve bookmark data."))
                failed = true;
            QString text = line;
            // A trailing newline is dropped so each message prints on one line with no blank line
            // after it.
            if (text.endsWith(u'\n'))
                text.chop(1);
            out() << text << '\n';
            out().flush();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &thread, &TDiveDownloadThread::transferProgress, &context,
        [&](int newTotal, int bytes) {
            // A nonzero total replaces the known size and bytes add up: signals (1000, 0), (0,
            // 256), (0, 256) print progress 256/1000 and then 512/1000.
            if (newTotal)
                total = newTotal;
            done += bytes;
            if (bytes)
                out() << "progress " << done << '/' << total << '\n';
        },
        Qt::QueuedConnection);
    QObject::connect(
        &thread, &TransferSession::sessionEnded, &context,
        [&](const SessionResults &results) { session = results; }, Qt::QueuedConnection);
    runThread(thread, context);

    out() << "New dives: " << session.newDives.size() << '\n';
    for (const TNewDiveUpload &dive : session.newDives)
        out() << dive.DiveNumber << '\t' << dive.FileName << '\n';

    // What the window keeps of a session, kept the same way here; then the report the Config tab shows.
    QStringList storeLines;
    // Storing the results can fail after a clean transfer, and that still fails the command.
    if (!TransferResults::storeAll(session, &storeLines))
        failed = true;
    for (const QString &line : storeLines)
        out() << line << '\n';
    const ConfigReport::Report report = session.configReport();
    // Bad firmware is reported on standard error; the report lines still go to standard output.
    if (report.outcome == ConfigReport::Report::BadFirmware)
        err() << "nrdlm-cli: " << report.error << '\n';
    for (const QString &line : report.lines)
        out() << line << '\n';
    out().flush();
    // A session that did not reach its normal end (cut, unplugged, a dive that does not load back).
    if (!session.endReason.isEmpty())
        return fail(ExitFailure, QStringLiteral("the transfer did not complete: ") + session.endReason);
    // A thread that did not end in the Closed state fails even when no failure line was seen.
    return failed || thread.state() != SessionState::Closed ? int(ExitFailure) : int(ExitOk);
}

std::optional<std::uint16_t> pinValue(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // toUInt rejects negative numbers and non-digits; 65535 is accepted and 65536 refused.
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return std::uint16_t(value);
}

int runX1(const QStringList &arguments)
{
    const QString usage =
        QStringLiteral("usage: nrdlm-cli transfer x1 [--port=PATH|USB] [--pin=N] [--upload-page FILE]");
    // The port defaults to USB; a --port= with nothing after it empties the port and is refused
    // after the loop.
    QByteArray port = "USB";
    std::uint16_t pin = 0;
    std::optional<QByteArray> upload;
    for (int k = 0; k < arguments.size(); ++k) {
        const QString &a = arguments.at(k);
        if (a.startsWith(QLatin1String("--port="))) {
            port = a.mid(7).toLocal8Bit();
        } else if (a.startsWith(QLatin1String("--pin="))) {
            const std::optional<std::uint16_t> value = pinValue(a.mid(6));
            if (!value)
                return fail(ExitUsage, QStringLiteral("the PIN is a number from 0 to 65535"));
            pin = *value;
        } else if (a == QLatin1String("--upload-page") && k + 1 < arguments.size()) {
            QFile file(arguments.at(++k));
            if (!file.open(QIODevice::ReadOnly))
                return fail(ExitFailure, QStringLiteral("cannot read %1").arg(file.fileName()));
            // The page is always 528 bytes: a 100-byte file is padded with 428 zero bytes and a
            // longer file is cut.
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
    return runSession(thread);
}

int runDr5(const QStringList &arguments)
{
    const QString usage = QStringLiteral("usage: nrdlm-cli transfer dr5 [--volume=PATH] [--pin=N]");
    QString volume;
    std::uint16_t pin = 0;
    for (const QString &a : arguments) {
        // An empty --volume= does not match here and ends in the usage error; without the option,
        // volume stays empty for FindDataVolume.
        if (a.startsWith(QLatin1String("--volume=")) && a.size() > 9) {
            volume = a.mid(9);
        } else if (a.startsWith(QLatin1String("--pin="))) {
            const std::optional<std::uint16_t> value = pinValue(a.mid(6));
            if (!value)
                return fail(ExitUsage, QStringLiteral("the PIN is a number from 0 to 65535"));
            pin = *value;
        } else {
            return fail(ExitUsage, usage);
        }
    }
    out() << "Checking for DR5/X file Volume\n";
    const QString root = Dr5Volume::FindDataVolume(volume);
    if (!Dr5Volume::DataVolumePresent(root))
        return fail(ExitFailure, QStringLiteral("DR5/X Volume not found.... plug in USB cable, start now."));
    if (!Dr5Volume::DataFilesPresent(root))
        return fail(ExitFailure, QStringLiteral("DR5/X Dive log data files not found."));
    out() << "Log data files located.\n";
    // The store folder is created before the thread is told to write its data files there.
    if (!QDir().mkpath(Folders::current().storeFolder))
        return fail(ExitFailure, QStringLiteral("cannot create %1").arg(Folders::current().storeFolder));

    TDR5Thread thread;
    thread.setVolumeRoot(root);
    thread.setDataFiles(Folders::current().storeFolder);
    thread.setPIN(pin);
    return runSession(thread);
}

} // namespace

Command transferCommand()
{
    return {QStringLiteral("transfer"),
            QStringLiteral(
                "x1 [--port=PATH|USB] [--pin=N] [--upload-page FILE] | dr5 [--volume=PATH] [--pin=N] | "
                "tdc3 [--server=URL] [--add SN NAME]... [--erase]"),
            QStringLiteral(
                "Download new dives from an X1 (or send it one page) or from a DR5/VUR volume, or fetch "
                "a TDC-3's logs from its cloud server (--add registers units, --erase forgets them)."),
            [](const QStringList &arguments) {
                // arguments.value(0) gives an empty string when no kind is given, which ends in
                // the usage text.
                const QString kind = arguments.value(0);
                // Two sessions into one store would pick the same dive numbers.
                const SessionLock session = SessionLock::transfer(Folders::current().storeFolder);
                if (!session.locked())
                    return fail(ExitRefused, session.errorString());
                if (kind == QLatin1String("x1"))
                    return runX1(arguments.mid(1));
                if (kind == QLatin1String("dr5"))
                    return runDr5(arguments.mid(1));
                if (kind == QLatin1String("tdc3"))
                    return runTransferTdc3(arguments.mid(1));
                return fail(ExitUsage,
                            QStringLiteral("usage: nrdlm-cli transfer x1 [--port=PATH|USB] [--pin=N] "
                                           "[--upload-page FILE]\n"
                                           "       nrdlm-cli transfer dr5 [--volume=PATH] [--pin=N]\n"
                                           "       nrdlm-cli transfer tdc3 [--server=URL] "
                                           "[--add SN NAME]... [--erase]"));
            }};
}

} // namespace Cli
