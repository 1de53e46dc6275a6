/*
 * Defines the "add" command. It checks one file against the store folder and copies it in only
 * when no dive of that name is stored yet.
 */
#include "Commands.h"

#include "Folders.h"
#include "OutsideDiveFile.h"

namespace Cli {

Command addCommand()
{
    return {QStringLiteral("add"), QStringLiteral("FILE"),
            QStringLiteral("Copy a dive file into the store; a stored dive of that name is never replaced."),
            [](const QStringList &arguments) {
                using OutsideDiveFile::Standing;
                // Exactly one argument is allowed, and one starting with '-' is treated as an
                // option, so it gets the usage message rather than a lookup.
                if (arguments.size() != 1 || arguments[0].startsWith(u'-'))
                    return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli add FILE"));
                const QString &file = arguments[0];
                const OutsideDiveFile::Check check =
                    OutsideDiveFile::check(file, Folders::current().storeFolder);
                // InStore and SameStored copy nothing and still report "stored" with success.
                // OtherStored refuses, so the dive already stored is kept as it is.
                switch (check.standing) {
                case Standing::NotADiveFile:
                    return fail(ExitRefused, file + QStringLiteral(": cannot be added: ") + check.error);
                case Standing::OtherStored:
                    return fail(ExitRefused, check.storedPath +
                                                 QStringLiteral(": a different dive of that name is stored; "
                                                                "it is kept and nothing was copied"));
                case Standing::InStore:
                case Standing::SameStored:
                    out() << "stored\t" << check.storedPath << '\n';
                    break;
                case Standing::NotStored: {
                    QString error;
                    // A failed copy reports the destination path with the copier's error and exits
                    // with ExitFailure.
                    if (!OutsideDiveFile::copyIntoStore(file, check.storedPath, &error))
                        return fail(ExitFailure, check.storedPath + QStringLiteral(": ") + error);
                    out() << "copied\t" << check.storedPath << '\n';
                    break;
                }
                }
                out().flush();
                return int(ExitOk);
            }};
}

} // namespace Cli
