/*
 * Implements the usb-drivers command, which uses UsbDriverChecks to report the driver flags for
 * each of the ea60, ea61 and ea62 product IDs. It also reports the installed rules file, the
 * attachment found and whether the install-drivers action would show. With the single argument
 * reprogram, it first gives a bridge with a wrong product ID the attachment's ID, and refuses when
 * no such bridge is plugged in. The output is one tab-separated name and value per line.
 */
#include "Commands.h"

#include "UsbDriverChecks.h"

#include <QDir>

namespace Cli {
namespace {

QString flagsText(const DriverFlags &flags)
{
    QStringList words;
    // The text always starts with driver or no-driver. For example, a driver that is not installed
    // but known without a driver gives "no-driver,known-without-driver".
    words << (flags.driverInstalled ? QStringLiteral("driver") : QStringLiteral("no-driver"));
    if (flags.wrongService)
        words << QStringLiteral("wrong-driver");
    if (flags.knownWithoutDriver)
        words << QStringLiteral("known-without-driver");
    return words.join(u',');
}

QString pidText(std::uint16_t pid)
{
    // The ID is shown as lower-case hex padded to four digits, so 0x1a gives "001a". A zero pid is
    // shown as none.
    return pid ? QString::number(pid, 16).rightJustified(4, u'0') : QStringLiteral("none");
}

} // namespace

Command usbDriversCommand()
{
    return {QStringLiteral("usb-drivers"), QStringLiteral("[reprogram]"),
            QStringLiteral(
                "The X1 attachment's bridge: the driver of each product ID, the bridge found and whether "
                "\"Install Drivers\" shows; reprogram gives a plain serial bridge the attachment's ID."),
            [](const QStringList &arguments) {
                // Only no arguments, or exactly ["reprogram"], are accepted; reprogram followed by
                // anything else is a usage error.
                const bool reprogram = arguments == QStringList{QStringLiteral("reprogram")};
                if (!arguments.isEmpty() && !reprogram)
                    return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli usb-drivers [reprogram]"));
                UsbDriverChecks::Places places;
                places.tempFolder = QDir::tempPath() + u'/';
                UsbDriverChecks checks(places, {}, QString(), QString());
                if (reprogram) {
                    if (!checks.AttachmentPidWrong())
                        return fail(ExitRefused,
                                    QStringLiteral("no bridge with a wrong product ID is plugged in"));
                    std::uint16_t pid = 0;
                    if (!checks.ReprogramAttachment(pid))
                        return fail(ExitFailure,
                                    QStringLiteral("Unable to correct the errors in the Dodozavirur "
                                                   "attachment - cannot proceed."));
                    out() << "reprogrammed\t" << pidText(pid) << '\n';
                }
                // This runs after any reprogramming, so the report shows the state that results
                // from it.
                checks.CheckDriverState();
                const bool found = checks.FindAttachment();
                const DriverState &state = checks.state();
                out() << "ea60\t" << flagsText(state.ea60) << '\n'
                      << "ea61\t" << flagsText(state.ea61) << '\n'
                      << "ea62\t" << flagsText(state.ea62) << '\n'
                      << "rules\t" <<
                    [&] {
                        // An empty path means no rules file is installed, and it is printed as
                        // none.
                        const QString rules = installedRulesFile(places.systemRoot);
                        return rules.isEmpty() ? QStringLiteral("none") : rules;
                    }()
                      << '\n'
                      << "attachment\t" << (found ? pidText(checks.detectedPid()) : QStringLiteral("none"))
                      << '\n'
                      << "install-drivers\t"
                      << (installDriversVisible(state, checks.detectedPid()) ? "shown" : "hidden") << '\n';
                out().flush();
                return int(ExitOk);
            }};
}

} // namespace Cli
