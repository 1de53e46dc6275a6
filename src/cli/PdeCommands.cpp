/*
 * Adds the pde subcommand, which lists the PDE submit states that PdeData::ReadAllStates returns,
 * or sets one dive's state through PdeData::SetDiveState.
 */
#include "Commands.h"

#include "PdeData.h"

namespace Cli {
namespace {

const QString kUsage = QStringLiteral("usage: nrdlm-cli pde [list | set KEY STATE]");

int list()
{
    const PdeData::DiveStates all = PdeData::ReadAllStates();
    if (!all.error.isEmpty())
        return fail(ExitFailure, all.error);
    // keys, states and dates are parallel lists read at the same index; each line is key, state
    // number, state name and date, separated by tabs.
    for (qsizetype i = 0; i < all.keys.size(); ++i) {
        out() << all.keys[i] << '\t' << all.states[i] << '\t' << PdeData::submitStateName(all.states[i])
              << '\t' << all.dates[i] << '\n';
    }
    out().flush();
    return ExitOk;
}

} // namespace

Command pdeCommand()
{
    return {QStringLiteral("pde"), QStringLiteral("[list|set KEY STATE]"),
            QStringLiteral("List the DAN PDE state of the registered dives or set one."),
            [](const QStringList &a) {
                // No arguments behave as list.
                if (a.isEmpty() || (a[0] == QLatin1String("list") && a.size() == 1))
                    return list();
                if (a[0] != QLatin1String("set") || a.size() != 3)
                    return fail(ExitUsage, kUsage);
                bool ok = false;
                const int state = a[2].toInt(&ok);
                // The state must lie between ssUnknown and ssDoNotSubmit before it is cast to
                // TSubmitState.
                if (!ok || state < ssUnknown || state > ssDoNotSubmit)
                    return fail(ExitUsage, QStringLiteral("STATE is a number from 0 to 5"));
                if (!PdeData::isUsableKey(a[1]))
                    return fail(ExitUsage, QStringLiteral("KEY is a dive key such as 00012345_001"));
                QString error;
                // A false result with no error text means the key is not registered, which is
                // reported as a refusal rather than a failure.
                if (!PdeData::SetDiveState(a[1], TSubmitState(state), &error)) {
                    if (!error.isEmpty())
                        return fail(ExitFailure, error);
                    return fail(
                        ExitRefused,
                        QStringLiteral("dive %1 is not registered; only states 1 and 5 register a dive")
                            .arg(a[1]));
                }
                return int(ExitOk);
            }};
}

} // namespace Cli
