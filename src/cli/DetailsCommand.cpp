/*
 * Defines the "details" command. It loads the summary records or builds them, turns them into
 * details table rows, and prints them TAB separated, or writes them to a file comma or TAB
 * delimited.
 */
#include "Commands.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "DetailsTable.h"
#include "Folders.h"
#include "SummaryRecords.h"

namespace Cli {
namespace {

int details(const QStringList &arguments)
{
    // A file export needs exactly --csv or --txt followed by a path; a lone option or any other
    // argument is a usage error.
    const bool toFile = arguments.size() == 2 &&
                        (arguments[0] == QLatin1String("--csv") || arguments[0] == QLatin1String("--txt"));
    if (!arguments.isEmpty() && !toFile)
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli details [--csv|--txt FILE]"));
    SummaryRecords records(Folders::current().storeFolder);
    QString error;
    // The records are loaded from the cache or built from the store; a failure stops the command
    // before any output.
    if (!records.loadOrBuild(&error))
        return fail(ExitFailure, error);
    const QList<DetailsTable::Row> rows = DetailsTable::cacheRows(records);
    if (!toFile) {
        // ANSI markup is converted and CR characters are removed, so the terminal gets plain
        // lines.
        out() << Ansi::fromAnsi(DetailsTable::exportText(rows, u'\t')).remove(u'\r');
        out().flush();
        return ExitOk;
    }
    // As the window does: an empty table writes nothing.
    if (rows.isEmpty())
        return ExitOk;
    // --txt asks for the Tab kind, and --csv for the Comma kind, whose actual character
    // separatorFor decides.
    const QChar separator =
        DetailsTable::separatorFor(arguments[0] == QLatin1String("--txt") ? DetailsTable::ExportKind::Tab
                                                                          : DetailsTable::ExportKind::Comma);
    if (!AtomicFile::write(arguments[1], DetailsTable::exportText(rows, separator), &error))
        return fail(ExitFailure, error);
    return ExitOk;
}

} // namespace

Command detailsCommand()
{
    return {
        QStringLiteral("details"), QStringLiteral("[--csv|--txt FILE]"),
        QStringLiteral("Print the dive details table, or save it comma (list separator) or TAB delimited."),
        details};
}

} // namespace Cli
