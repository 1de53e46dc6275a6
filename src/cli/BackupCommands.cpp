/*
 * Defines the "backup", "restore" and "import-orvane" commands. Restore and import can add dives
 * behind the window's back, so both write the stale mark that makes the window rebuild its details
 * table at its next start. Restore also runs one conversion pass at once, so the restored files
 * are sealed or re-keyed before the command ends.
 */
#include "Commands.h"

#include "ConversionPass.h"
#include "DiveSmryThread.h"
#include "Folders.h"
#include "OrvaneImport.h"
#include "Settings.h"
#include "StoreBackup.h"
#include "StoreRestore.h"

#include <QDir>
#include <QFileInfo>

namespace Cli {
namespace {

// The window rebuilds its details table at its next start.
void markDetailsTable()
{
    // The mark goes through settings opened for writing, so it is stored where the window reads it
    // at start-up.
    Settings settings = Settings::openForWriting();
    SummaryCache::storeStaleMark(settings, true);
}

int backup(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli backup OUT.zip"));
    const StoreBackup::Result result = StoreBackup::Backup(arguments[0]);
    if (!result.ok)
        return fail(ExitFailure, result.error);
    out() << "Backed up " << result.files << " files to " << QDir::toNativeSeparators(arguments[0]) << '\n';
    out().flush();
    return ExitOk;
}

int restore(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli restore IN.zip"));
    // The archive's existence is tested first, so a missing file gets a plain message rather than
    // whatever the restorer would report.
    if (!QFileInfo(arguments[0]).isFile())
        return fail(ExitFailure, QStringLiteral("%1 does not exist").arg(arguments[0]));
    const StoreRestore::Result result = StoreRestore::Restore(arguments[0]);
    if (!result.ok)
        return fail(ExitFailure, result.failureText());
    // Restored names and refused entries go to stdout, one per line and TAB separated, before the
    // total count.
    for (const QString &name : result.restored)
        out() << "restored\t" << name << '\n';
    for (const StoreRestore::Refusal &refusal : result.refused)
        out() << "refused\t" << refusal.entry << '\t' << refusal.reason << '\n';
    out() << "Restored " << result.dives() << " dives\n";
    out().flush();
    // As the window does after a restore: the details table is rebuilt and the new files are converted.
    markDetailsTable();
    ConversionPass(ConversionPass::defaultOptions()).run();
    for (const QString &warning : result.warnings)
        err() << "nrdlm-cli: " << warning << '\n';
    err().flush();
    // Warnings do not undo the restore, but they still turn the exit code into ExitFailure.
    return result.warnings.isEmpty() ? ExitOk : ExitFailure;
}

int importOrvane(const QStringList &arguments)
{
    // The default source folder is derived from the store folder; a later --from replaces it, and
    // the last --from given wins.
    QString folder = OrvaneImport::OrvaneStoreFolder(Folders::current().storeFolder);
    for (const QString &argument : arguments) {
        // mid(7) drops the seven characters of "--from=". For example, "--from=C:\Orvane" becomes
        // "C:/Orvane", and the next step makes it "C:/Orvane/".
        if (argument.startsWith(QLatin1String("--from=")))
            folder = QDir::fromNativeSeparators(argument.mid(7));
        else
            return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli import-orvane [--from=DIR]"));
    }
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return fail(ExitFailure, QStringLiteral("there is no Orvane Live store folder %1").arg(folder));
    const OrvaneImport::Result result = OrvaneImport::Import(folder);
    // The mark is written only when at least one dive was copied.
    if (result.copied > 0)
        markDetailsTable();
    out() << "Imported " << result.copied << " dives from Orvane dive log manager.\n";
    out().flush();
    // The count is printed even when there are warnings; the trimmed warnings then follow on
    // stderr with ExitFailure.
    if (!result.warnings.isEmpty())
        return fail(ExitFailure, result.warnings.trimmed());
    return ExitOk;
}

} // namespace

Command backupCommand()
{
    return {QStringLiteral("backup"), QStringLiteral("OUT.zip"),
            QStringLiteral(
                "Back the store's dives and side files up into a zip archive (added to when it exists)."),
            backup};
}

Command restoreCommand()
{
    return {QStringLiteral("restore"), QStringLiteral("IN.zip"),
            QStringLiteral("Restore a backup archive into the store, merging its bookmarks and aliases."),
            restore};
}

Command importOrvaneCommand()
{
    return {QStringLiteral("import-orvane"), QStringLiteral("[--from=DIR]"),
            QStringLiteral("Copy the dives of Orvane Live into the store, never replacing a dive."),
            importOrvane};
}

} // namespace Cli
