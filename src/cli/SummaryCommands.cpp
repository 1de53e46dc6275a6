#include "Commands.h"

#include "Ansi.h"
#include "DayNumber.h"
#include "DiveSummary.h"
#include "Folders.h"
#include "Rounding.h"

namespace Cli {
namespace {

QString clock(double days)
{
    const qint64 seconds = roundHalfEven(days * 86400);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString percent(float fraction)
{
    return QString::number(roundHalfEven(double(fraction) * 100));
}

// The figures of the details table, plainly formatted for scripts.
QString line(const DiveSummaryRecord &r)
{
    const QDateTime start = DayNumber::toDateTime(r.DiveDate);
    const QStringList fields = {
        Ansi::fromAnsi(r.DC_sn),
        QString::number(r.DiveNumber),
        start.toString(QStringLiteral("yyyy-MM-dd")),
        start.toString(QStringLiteral("hh:mm:ss")),
        QString::number(double(r.MaxDepth), 'f', 2),
        clock(r.DiveLength),
        QString::number(r.DecoModel),
        QString::number(r.ModelParams),
        QString::number(r.CircuitType),
        percent(r.FO2),
        percent(r.FHe),
        percent(r.FN2),
        QString::number(r.TTS),
        QString::number(double(r.FirstStopDepth), 'f', 1),
        QString::number(r.CNSEnd - r.CNSStart),
        QString::number(double(r.Elevation), 'f', 1),
        QString::number(double(r.WaterTemp), 'f', 1),
        Ansi::fromAnsi(r.Notes),
        r.Name,
    };
    return fields.join(u'\t');
}

} // namespace

Command summaryCommand()
{
    return {QStringLiteral("summary"), QString(),
            QStringLiteral("Print the dive summary cache, building it first when it is missing."),
            [](const QStringList &arguments) {
                if (!arguments.isEmpty())
                    return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli summary"));
                if (!LoadSummaryCache()) {
                    RebuildSummaryCache(SummaryDiveNames(Folders::current().storeFolder), BuildSummary,
                                        [] { return false; });
                    if (!SaveSummaryCache())
                        return fail(ExitFailure, SummaryFilePath() + QStringLiteral(": cannot be written"));
                }
                out() << "serial\tnumber\tdate\ttime\tdepth\tdive time\tmodel\tmodel parameters\tcircuit\t"
                         "fO2\tfHe\tfN2\tTTS\tfirst stop\tCNS\tmb\ttemp\tnotes\tfile\n";
                for (int i = 0; i < SummaryCount(); ++i) {
                    if (const std::optional<DiveSummaryRecord> record = SummaryRecord(i))
                        out() << line(*record) << '\n';
                }
                out().flush();
                return int(ExitOk);
            }};
}

} // namespace Cli
