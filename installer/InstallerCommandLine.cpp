/*
 * Parses the installers' switches into an InstallerCommandLine and strips one pair of quotes from
 * a value.
 */
#include "InstallerCommandLine.h"

InstallerCommandLine InstallerCommandLine::parse(const QStringList &arguments)
{
    InstallerCommandLine line;
    for (const QString &argument : arguments) {
        // The value is everything after the two-character switch, so "-iabc" gives "abc" and a
        // bare "-i" gives an empty value.
        const QString value = argument.mid(2);
        if (argument.startsWith(QStringLiteral("-d"), Qt::CaseInsensitive))
            line.hardwareId = value;
        else if (argument.startsWith(QStringLiteral("-i"), Qt::CaseInsensitive))
            line.infPath = value;
        else if (argument.startsWith(QStringLiteral("-x"), Qt::CaseInsensitive))
            line.x = value.toInt(); // not a number reads as 0
        else if (argument.startsWith(QStringLiteral("-y"), Qt::CaseInsensitive))
            line.y = value.toInt();
    }
    return line;
}

QString withoutQuotes(QString text)
{
    // A value made of a single quote mark is emptied by the chop, so the start check then finds
    // nothing to remove.
    if (text.endsWith(u'"'))
        text.chop(1);
    if (text.startsWith(u'"'))
        text.remove(0, 1);
    return text;
}
