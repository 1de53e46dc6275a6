/*
 * Adds the summary subcommand, which loads the dive summary cache of the store folder, building it
 * when missing. It prints a heading line and then one tab-separated line per record, with the
 * figures formatted as the details table formats them.
 */
#include "Commands.h"

#include "Ansi.h"
#include "DayNumber.h"
#include "DetailsTable.h"
#include "Folders.h"
#include "Rounding.h"
#include "SummaryRecords.h"

namespace Cli {
namespace {

QString percent(float fraction)
{
    // Rounds half to even after scaling: a fraction of 0.125 gives 12.5 and prints 12, while 0.375
    // gives 37.5 and prints 38.
    return QString::number(roundHalfEven(double(fraction) * 100));
}

// The figures of the details table, formatted as the table formats them, in the C locale for scripts.
QString line(const DiveSummaryRecord &r)
{
    const QLocale c = QLocale::c();
    const QDateTime start = DayNumber::toDateTime(r.DiveDate);
    // The fields follow the order of the heading that the command prints; the CNS column is the
    // rise from start to end.
    const QStringList fields = {
        Ansi::fromAnsi(r.DC_sn),
        QString::number(r.DiveNumber),
        start.toString(QStringLiteral("yyyy-MM-dd")),
        DetailsTable::clockText(r.DiveDate),
        QString::number(double(r.MaxDepth), 'f', 2),
        DetailsTable::clockText(r.DiveLength),
        QString::number(r.DecoModel),
        QString::number(r.ModelParams),
        QString::number(r.CircuitType),
        percent(r.FO2),
        percent(r.FHe),
        percent(r.FN2),
        QString::number(r.TTS),
        DetailsTable::oneOptionalDecimal(double(r.FirstStopDepth), c),
        QString::number(r.CNSEnd - r.CNSStart),
        DetailsTable::oneOptionalDecimal(double(r.Elevation), c),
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
                SummaryRecords records(Folders::current().storeFolder);
                QString error;
                // A cache that can be neither loaded nor built ends the command before any output.
                if (!records.loadOrBuild(&error))
                    return fail(ExitFailure, error);
                out() << "serial\tnumber\tdate\ttime\tdepth\tdive time\tmodel\tmodel parameters\tcircuit\t"
                         "fO2\tfHe\tfN2\tTTS\tfirst stop\tCNS\tmb\ttemp\tnotes\tfile\n";
                for (int i = 0; i < records.count(); ++i) {
                    // Records that at() does not return are skipped without a line or an error.
                    if (const std::optional<DiveSummaryRecord> record = records.at(i))
                        out() << line(*record) << '\n';
                }
                out().flush();
                return int(ExitOk);
            }};
}

} // namespace Cli
