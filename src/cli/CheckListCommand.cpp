/*
 * Defines the GUI-run "check-list" command. It reads the check list from the store or from a given
 * file, then cleans each line and fits it to the X1 width. It builds the page, writes it
 * atomically to OUT.page, and writes the cleaned lines back to the store list only when that was
 * the source.
 */
#include "Commands.h"

#include "AtomicFile.h"
#include "CheckListPage.h"
#include "CheckListWidth.h"

namespace Cli {

namespace {

const QString kUsage = QStringLiteral("usage: nrdlm-cli check-list OUT.page [--from FILE]");

// The check list as the Check List dialog makes it: the cleaned lines go back to the text file
// (CheckList.txt of the store unless --from names another) and the page to OUT.page, for
// "transfer x1 --upload-page".
int run(const QStringList &arguments)
{
    QString out;
    QString from;
    // --from consumes the next argument; a trailing --from, an unknown option or a second plain
    // argument is a usage error.
    for (int k = 0; k < arguments.size(); ++k) {
        const QString &a = arguments.at(k);
        if (a == QLatin1String("--from") && k + 1 < arguments.size())
            from = arguments.at(++k);
        else if (!a.startsWith(QLatin1String("--")) && out.isEmpty())
            out = a;
        else
            return fail(ExitUsage, kUsage);
    }
    if (out.isEmpty())
        return fail(ExitUsage, kUsage);
    QStringList lines;
    QString error;
    if (from.isEmpty()) {
        if (!CheckListPage::load(lines, &error))
            return fail(ExitFailure, error);
    } else {
        QByteArray data;
        if (!AtomicFile::read(from, data, &error))
            return fail(ExitFailure, error);
        // CR characters are dropped and the text is split on LF. For example, "a\r\nb\n" gives
        // "a", "b" and a final empty entry, which the next step removes.
        lines = QString::fromUtf8(data).remove(u'\r').split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    for (QString &line : lines)
        line = CheckListPage::fitWidth(CheckListPage::cleanCharacters(line), CheckListWidth);
    const CheckListPage::Page page = CheckListPage::build(lines);
    // An empty page means it could not be built; page.error explains why and the exit code is
    // ExitRefused.
    if (page.bytes.isEmpty())
        return fail(ExitRefused, page.error);
    if (!AtomicFile::write(out, page.bytes, &error))
        return fail(ExitFailure, error);
    // The store list is rewritten only after the page file is written, so a failed build or write
    // leaves CheckList.txt untouched; a --from file is never rewritten.
    if (from.isEmpty() && !CheckListPage::save(lines, &error))
        return fail(ExitFailure, error);
    // Cli::out() is named in full because the local QString out hides the stream function.
    for (const QString &line : lines)
        Cli::out() << line << '\n';
    Cli::out() << "Entries: " << page.entries << '\n';
    Cli::out().flush();
    return ExitOk;
}

} // namespace

Command checkListCommand()
{
    Command command{QStringLiteral("check-list"), QStringLiteral("OUT.page [--from FILE]"),
                    QStringLiteral("Make the X1 check list page from CheckList.txt (or FILE)."), run};
    command.gui = true;
    return command;
}

} // namespace Cli
