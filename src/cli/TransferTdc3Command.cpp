/*
 * Runs the unit transfer from the command line. It parses the options, then registers the serials
 * given with --add, or retrieves logs with the stored token and serials, and drives a
 * TTDCLogThread to its end. Each option is checked before anything else runs, except --server,
 * which is applied as soon as it is read. Lines from the thread are printed through queued
 * connections, and the session's results decide the exit code.
 */
#include "Commands.h"

#include "TDCQueries.h"
#include "TDCSerial.h"
#include "TDCServerAddress.h"
#include "TDCTokenStore.h"
#include "TTDCLogThread.h"

#include <QUrl>

namespace Cli {

int runTransferTdc3(const QStringList &arguments)
{
    const QString usage =
        QStringLiteral("usage: nrdlm-cli transfer tdc3 [--server=URL] [--add SN NAME]... [--erase]");
    QStringList units;
    QStringList usernames;
    bool erase = false;
    for (int k = 0; k < arguments.size(); ++k) {
        const QString &a = arguments.at(k);
        if (a.startsWith(QLatin1String("--server="))) {
            // mid(9) skips the nine characters of "--server="; the address must parse, use http or
            // https and name a host.
            const QUrl server(a.mid(9));
            if (!server.isValid() || (server.scheme() != u"https" && server.scheme() != u"http") ||
                server.host().isEmpty())
                return fail(ExitUsage, QStringLiteral("--server needs an http or https address"));
            TDCServerAddress::setBase(server);
        } else if (a == QLatin1String("--add") && k + 2 < arguments.size()) {
            // The same rules as the dialog's "Add s/n".
            const QString serial = TDCSerial::fromInput(arguments.at(k + 1));
            const QString name = arguments.at(k + 2);
            if (!TDCSerial::validInput(serial))
                return fail(
                    ExitUsage,
                    QStringLiteral("\"%1\" is not a TDC-3 s/n such as 1803-0022").arg(arguments.at(k + 1)));
            // The name needs at least five characters: "abcd" is refused and "abcde" is accepted.
            if (name.size() <= 4)
                return fail(ExitUsage, QStringLiteral("the owner name must be longer than 4 characters"));
            units.append(serial);
            usernames.append(name);
            // Skips the serial and name just read. An --add without two arguments after it never
            // reaches this branch and ends in the usage message.
            k += 2;
        } else if (a == QLatin1String("--erase")) {
            erase = true;
        } else {
            return fail(ExitUsage, usage);
        }
    }

    // This runs before the listed-serials check below, so --erase given together with --add is
    // checked against what is left after this call.
    if (erase) {
        QStringList none;
        TDC3divelogacess(true, QString(), none);
    }
    TTDCLogThread thread;
    if (!units.isEmpty()) {
        if (!TDCListedSerials().isEmpty())
            return fail(ExitFailure,
                        QStringLiteral("TDC-3 units are registered already: --erase them to start over"));
        thread.setRegistration(TDCQueries::registration(units, usernames), units);
    } else {
        QStringList sns;
        const QString token = TDC3divelogacess(false, QString(), sns);
        // An empty token together with --erase ends with ExitOk, so --erase on its own is a
        // complete run.
        if (token.isEmpty())
            return erase ? int(ExitOk)
                         : fail(ExitFailure,
                                QStringLiteral("no TDC-3 units are registered: add them with --add SN NAME"));
        thread.setRetrieval(token, sns);
    }

    QObject context;
    SessionResults ended;
    QObject::connect(
        &thread, &TransferSession::transferMessage, &context,
        [](const QString &line, SessionState) {
            if (line.isNull())
                return; // a state report
            out() << line.trimmed() << '\n';
            out().flush();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &thread, &TransferSession::sessionEnded, &context,
        [&ended](const SessionResults &results) { ended = results; }, Qt::QueuedConnection);
    runThread(thread, context);
    // errorPosted ends in ExitFailure with no further message. A registration also needs the
    // session to report registered.
    if (ended.errorPosted)
        return ExitFailure;
    if (!units.isEmpty() && !ended.registered)
        return fail(ExitFailure, QStringLiteral("the cloud server's answer held no token"));
    return ExitOk;
}

} // namespace Cli
