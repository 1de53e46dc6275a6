/*
 * Defines the "bookmarks" command. It reloads the bookmark list from disk and then lists, adds or
 * removes entries keyed by dive name and time in seconds.
 */
#include "Commands.h"

#include "Bookmarks.h"

namespace Cli {
namespace {

const QString kUsage =
    QStringLiteral("usage: nrdlm-cli bookmarks [list | add DIVE SECONDS LOCATION COMMENT | "
                   "remove DIVE SECONDS]");

// Sets value even when parsing fails (QString::toInt then gives 0); only the return value says
// whether the text was a number.
bool toInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// Takes the part after the last '/' and cuts at the first ".nrdive". For example,
// "logs/reef.nrdive" gives "reef", and "a/b.nrdive.bak" gives "b".
QString diveName(const QString &dive)
{
    // The list keeps names without folder and extension, as AddBookmark makes them.
    QString name = dive.mid(dive.lastIndexOf(u'/') + 1);
    const qsizetype extension = name.indexOf(QStringLiteral(".nrdive"));
    return extension >= 0 ? name.left(extension) : name;
}

int list()
{
    for (const TBookMark &mark : Bookmarks())
        out() << mark.FileName << '\t' << mark.DiveTime << '\t' << mark.Location << '\t' << mark.Comment
              << '\n';
    out().flush();
    return ExitOk;
}

} // namespace

Command bookmarksCommand()
{
    return {QStringLiteral("bookmarks"), QStringLiteral("[list|add|remove] ..."),
            QStringLiteral("List, add or remove bookmarks of the store's dives."), [](const QStringList &a) {
                QString error;
                // The list is reloaded first, so every action works on the file as it is now; a
                // read error stops the command.
                if (!ReloadBookmarks(&error))
                    return fail(ExitFailure, error);
                // With no arguments the action defaults to list; "list" with extra arguments falls
                // through to the usage error.
                const QString action = a.isEmpty() ? QStringLiteral("list") : a[0];
                int seconds = 0;
                int location = 0;
                if (action == QLatin1String("list") && a.size() <= 1)
                    return list();
                if (action == QLatin1String("add") && a.size() == 5) {
                    // LOCATION must be an integer from 0 to 3; anything else is a usage error.
                    if (!toInt(a[2], seconds) || !toInt(a[3], location) || location < 0 || location > 3)
                        return fail(ExitUsage, kUsage);
                    if (!AddBookmark(seconds, location, a[1], a[4], &error))
                        return fail(ExitFailure, error);
                    return int(ExitOk);
                }
                if (action == QLatin1String("remove") && a.size() == 3) {
                    if (!toInt(a[2], seconds))
                        return fail(ExitUsage, kUsage);
                    TBookMark mark;
                    // The name is cut to the stored maximum length, so a long name still matches
                    // the entry as it was kept.
                    mark.FileName = diveName(a[1]).left(TBookMark::kFileNameMaxLength);
                    mark.DiveTime = seconds;
                    // RemoveBookmark reports nothing, so an unchanged list size is what shows that
                    // no bookmark matched.
                    const qsizetype before = Bookmarks().size();
                    RemoveBookmark(mark);
                    if (Bookmarks().size() == before)
                        return fail(
                            ExitRefused,
                            QStringLiteral("no bookmark of %1 at %2 s").arg(mark.FileName).arg(seconds));
                    if (!SaveBookmarks(&error))
                        return fail(ExitFailure, error);
                    return int(ExitOk);
                }
                return fail(ExitUsage, kUsage);
            }};
}

} // namespace Cli
