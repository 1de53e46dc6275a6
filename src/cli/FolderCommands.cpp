/*
 * Adds the folders subcommand, which prints each folder and file location from Folders::current()
 * as a name, a tab and the path.
 */
#include "Commands.h"

#include "Folders.h"

namespace Cli {

Command foldersCommand()
{
    return {QStringLiteral("folders"), QString(),
            QStringLiteral("Print the program's folders, one per line."), [](const QStringList &arguments) {
                // Any argument is a usage error.
                if (!arguments.isEmpty())
                    return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli folders"));
                const Folders &f = Folders::current();
                const std::pair<const char *, QString> rows[] = {
                    {"program", f.programFolder},
                    {"data", f.dataRoot},
                    {"documents", f.documentsRoot},
                    {"store", f.storeFolder},
                    {"logs", f.logsFolder},
                    {"export", f.exportFolder},
                    {"download", f.downloadFolder},
                    {"gasmixes", f.gasMixesFile},
                    {"gasselection", f.gasSelectionFile},
                };
                for (const auto &[name, path] : rows)
                    out() << name << '\t' << path << '\n';
                // Lines end with '\n' rather than Qt::endl, so the stream is flushed once after
                // the loop.
                out().flush();
                return int(ExitOk);
            }};
}

} // namespace Cli
