/*
 * Adds the info subcommand: it parses FILE and --time, loads the dive, finds the sample nearest
 * that time with sampleAtSeconds and prints infoLines for it, using the default layers.
 */
#include "Commands.h"

#include "DiveLoader.h"
#include "DiveView.h"
#include "InfoBox.h"
#include "LoadErrorText.h"

#include <QRegularExpression>

namespace Cli {
namespace {

const QString kUsage = QStringLiteral("usage: nrdlm-cli info FILE --time MM:SS");

int info(const QStringList &arguments)
{
    QString file;
    int seconds = -1;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A --time with nothing after it falls through to the next branch and is a usage error.
        if (a == QLatin1String("--time") && i + 1 < arguments.size()) {
            const auto match =
                QRegularExpression(QStringLiteral("^(\\d{1,4}):(\\d{2})$")).match(arguments[++i]);
            // Minutes take one to four digits and seconds two digits up to 59, so 12:30 gives 12 *
            // 60 + 30 = 750 seconds.
            if (!match.hasMatch() || match.captured(2).toInt() > 59)
                return fail(ExitUsage, QStringLiteral("--time takes minutes and seconds, for example 12:30"));
            seconds = match.captured(1).toInt() * 60 + match.captured(2).toInt();
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return fail(ExitUsage, kUsage);
        } else {
            file = a;
        }
    }
    // Both a file and a time are required; seconds stays -1 when --time was not given.
    if (file.isEmpty() || seconds < 0)
        return fail(ExitUsage, kUsage);

    DiveLoadResult loaded;
    // Only the text after the first '|' of the load error text is printed.
    if (!LoadDiveRecord(file, loaded))
        return fail(ExitFailure,
                    file + QStringLiteral(": ") + LoadErrorText(loaded.LoadError).section(u'|', 1));
    const int sample = sampleAtSeconds(loaded.dive, loaded.X1SamplePeriodx4, seconds);
    if (sample < 0)
        return fail(ExitFailure, file + QStringLiteral(": the dive has no samples"));
    const GraphInput in = graphInputFor(loaded, defaultLayers());
    for (const QString &line : infoLines(in, sample))
        out() << line << '\n';
    return ExitOk;
}

} // namespace

Command infoCommand()
{
    return {QStringLiteral("info"), QStringLiteral("FILE --time MM:SS"),
            QStringLiteral("Print the information box of the sample nearest a time of the dive."), info};
}

} // namespace Cli
