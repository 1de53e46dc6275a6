/*
 * Defines the "convert" command. It runs one conversion pass over the store, prints each file's
 * action as the pass reports it, and then prints a per-action tally. Failed files make the exit
 * code ExitFailure.
 */
#include "Commands.h"

#include "ConversionPass.h"

namespace Cli {
namespace {

// Skipped leaves the switch, so it and any value not listed come out as "skipped".
QString actionText(ConversionAction action)
{
    switch (action) {
    case ConversionAction::Sealed:
        return QStringLiteral("sealed");
    case ConversionAction::Rekeyed:
        return QStringLiteral("re-keyed");
    case ConversionAction::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

int convert(const QStringList &arguments)
{
    ConversionPass::Options options = ConversionPass::defaultOptions();
    for (const QString &argument : arguments) {
        // --force makes the pass ignore the store fingerprint that would otherwise let it stop
        // early.
        if (argument == QLatin1String("--force"))
            options.ignoreFingerprint = true;
        else
            return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli convert [--force]"));
    }
    int failed = 0;
    // The callback prints and flushes each file as it finishes, so progress shows during a long
    // pass, and it counts failures for the exit code.
    options.fileDone = [&failed](const ConversionEntry &entry) {
        out() << actionText(entry.action) << '\t' << entry.fileName;
        if (!entry.reason.isEmpty())
            out() << '\t' << entry.reason;
        out() << '\n';
        out().flush();
        failed += entry.failed ? 1 : 0;
    };
    const ConversionReport report = ConversionPass(std::move(options)).run();
    // unchanged means the pass stopped on an unchanged store, so there are no entries to tally.
    if (report.unchanged) {
        out() << "The store has not changed since the last pass; nothing to do (--force passes anyway).\n";
        out().flush();
        return ExitOk;
    }
    int counts[3] = {};
    // Each entry increments the slot indexed by its action's enum value.
    for (const ConversionEntry &entry : report.entries)
        ++counts[int(entry.action)];
    out() << counts[int(ConversionAction::Sealed)] << " sealed, " << counts[int(ConversionAction::Rekeyed)]
          << " re-keyed, " << counts[int(ConversionAction::Skipped)] << " skipped\n";
    out().flush();
    // The failure message follows the tally, so the counts are always printed.
    if (failed > 0)
        return fail(
            ExitFailure,
            QStringLiteral("%1 dive file(s) could not be converted and stay as they were").arg(failed));
    return ExitOk;
}

} // namespace

Command convertCommand()
{
    return {QStringLiteral("convert"), QStringLiteral("[--force]"),
            QStringLiteral("Seal plain dive files and re-key server-keyed ones in the store (one pass)."),
            convert};
}

} // namespace Cli
