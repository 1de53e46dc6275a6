/*
 * Wires the export and print-logbook subcommands to the export and log book routines. exportDives
 * turns a --format option into a filter index, takes OUT and the dive files, and fills an
 * ExportRequest with the files' absolute paths, an alias and the generator name. It then prints
 * each written path and each error. printLogBook passes the files and the PDF path straight to
 * PrintLogBookPdf and reports the page count; the print-logbook command is marked gui.
 */
#include "Commands.h"

#include "AliasScheme.h"
#include "DiveExport.h"
#include "LogBook.h"
#include "SerialMap.h"
#include "Version.h"

#include <QFileInfo>

namespace Cli {
namespace {

const QString kExportUsage =
    QStringLiteral("usage: nrdlm-cli export --format=all|uddf|uddf32|csv|txt OUT FILES...");

int exportDives(const QStringList &arguments)
{
    static const QStringList formats{QStringLiteral("all"), QStringLiteral("uddf"), QStringLiteral("csv"),
                                     QStringLiteral("txt"), QStringLiteral("uddf32")};
    int filter = 0;
    QStringList positional;
    for (const QString &a : arguments) {
        if (a.startsWith(QLatin1String("--format=")))
            filter = int(formats.indexOf(a.mid(9))) + 1; // the save dialog's filter index
        else if (a.startsWith(QLatin1String("--")))
            return fail(ExitUsage, kExportUsage);
        else
            positional << a;
    }
    // OUT plus at least one dive file are required.
    if (filter <= 0 || positional.size() < 2)
        return fail(ExitUsage, kExportUsage);

    ExportRequest request;
    // OUT is kept as typed; only the dive files that follow are made absolute.
    request.chosenFile = positional.takeFirst();
    for (const QString &file : positional)
        request.files << QFileInfo(file).absoluteFilePath();
    request.filter = filter;
    // The alias is keyed on the complete base name of the first dive file only.
    request.alias =
        AliasScheme::Alias(SerialMap::filePath(), QFileInfo(request.files.first()).completeBaseName());
    // As the main window names itself in the documents it writes.
    request.generator = {QStringLiteral("Nereon divelog manager"), VerResStr(viProductVersion)};
    const ExportOutcome outcome = ExportDives(request);
    for (const QString &path : outcome.written)
        out() << path << Qt::endl;
    for (const QString &file : outcome.failedDives)
        err() << file << QStringLiteral(": Unable to load dive file") << Qt::endl;
    for (const QString &error : outcome.writeErrors)
        err() << error << Qt::endl;
    // Any dive that failed to load or any write error makes the run fail, even when other files
    // were written.
    return outcome.failedDives.isEmpty() && outcome.writeErrors.isEmpty() ? ExitOk : ExitFailure;
}

int printLogBook(const QStringList &arguments)
{
    // OUT.pdf must come first and cannot be an option.
    if (arguments.size() < 2 || arguments.first().startsWith(QLatin1String("--")))
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli print-logbook OUT.pdf FILES..."));
    QString error;
    const LogBookOutcome outcome = PrintLogBookPdf(arguments.mid(1), arguments.first(), &error);
    if (!error.isEmpty())
        return fail(ExitFailure, error);
    // The count of pages printed is reported together with the dive that failed to load.
    if (outcome.failedDive)
        return fail(ExitFailure, *outcome.failedDive + QStringLiteral(": Unable to load dive file; ") +
                                     QString::number(outcome.printed) + QStringLiteral(" pages printed"));
    out() << outcome.printed << QStringLiteral(" pages") << Qt::endl;
    return ExitOk;
}

} // namespace

Command printLogBookCommand()
{
    Command command{QStringLiteral("print-logbook"), QStringLiteral("OUT.pdf FILES..."),
                    QStringLiteral("Print the log book pages of dives into a PDF file, one page a dive."),
                    printLogBook};
    command.gui = true;
    return command;
}

Command exportCommand()
{
    return {QStringLiteral("export"), QStringLiteral("--format=all|uddf|uddf32|csv|txt OUT FILES..."),
            QStringLiteral("Export dives as the \"Export data\" command does; OUT is the name typed in its "
                           "save dialog."),
            exportDives};
}

} // namespace Cli
