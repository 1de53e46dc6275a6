/*
 * Pure helpers for the main window's start-up and shut-down: they turn the saved "FormPos" text,
 * the screen size, the command-line switches, the product version and the stored reminder day into
 * values the window applies. None touches widgets or files, so each result depends only on its
 * arguments. The window calls them while it reads its settings, writes them back when it closes,
 * and deletes old installers at shut-down.
 */
#include "StartupRules.h"

#include <QRegularExpression>

namespace StartupRules {

// Reads the state from the first character alone and the four numbers after the first comma. If
// fewer than four numbers are there, or any of the four fails to parse, all four fall back
// together to 20,20,400,400. For example, "2,10,20,300" has only three numbers, so it gives state
// 2 with 20,20,400,400. A first character that is not a digit leaves state 0. Numbers past the
// fourth are ignored.
FormPos parseFormPos(const QString &text)
{
    FormPos pos;
    if (!text.isEmpty() && text.at(0).isDigit())
        pos.state = text.at(0).digitValue();
    const QStringList numbers = text.section(u',', 1).split(u',');
    int values[4] = {};
    bool allParsed = numbers.size() >= 4;
    for (int i = 0; i < 4 && allParsed; ++i)
        values[i] = numbers.at(i).trimmed().toInt(&allParsed);
    if (!allParsed) {
        values[0] = values[1] = 20;
        values[2] = values[3] = 400;
    }
    pos.left = values[0];
    pos.top = values[1];
    pos.width = values[2];
    pos.height = values[3];
    return pos;
}

// Writes the same comma order that parseFormPos reads, so a saved position reads back unchanged.
QString formPosText(const FormPos &pos)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(pos.state)
        .arg(pos.left)
        .arg(pos.top)
        .arg(pos.width)
        .arg(pos.height);
}

// Each axis is judged on its own, and the test is strict. Left 100 with a 519-wide window on a
// 1024-wide screen is kept (619 < 1024). A left of 0 or less is always rejected. An empty screen
// size rejects both axes.
Placement placement(const FormPos &pos, QSize windowSize, QSize screenSize)
{
    Placement result;
    if (pos.left > 0 && pos.left + windowSize.width() < screenSize.width())
        result.left = pos.left;
    if (pos.top > 0 && pos.top + windowSize.height() < screenSize.height())
        result.top = pos.top;
    return result;
}

QString versionText(const QString &productVersion)
{
    QString text = productVersion;
    // Only a three-character version gains the digit: "1.9" becomes "1.09", while "1.10" is
    // returned as it is.
    if (text.size() == 3)
        text.insert(2, u'0');
    return text;
}

QString comPort(const QStringList &arguments)
{
    // Accepts "-COMn", "--COMn" or "/COMn" in any letter case, and nothing else in the argument.
    static const QRegularExpression comSwitch(QStringLiteral("^(?:--?|/)COM([0-9]+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString portOption = QStringLiteral("--port=");
    int lowest = 0;
    QString port;
    for (const QString &argument : arguments) {
        // A --port= switch always beats COM switches, and the last one given wins.
        if (argument.startsWith(portOption)) {
            port = argument.mid(portOption.size());
            continue;
        }
        const QRegularExpressionMatch match = comSwitch.match(argument);
        if (!match.hasMatch())
            continue;
        const int n = match.captured(1).toInt();
        // Numbers outside 1..16 are skipped, and an overflowing number parses as 0, so it is
        // skipped too. With "/com5" and "-COM2" the result is "COM2".
        if (n >= 1 && n <= 16 && (lowest == 0 || n < lowest))
            lowest = n;
    }
    if (!port.isEmpty())
        return port;
    return lowest ? QStringLiteral("COM%1").arg(lowest) : QStringLiteral("USB");
}

QString volumeSwitch(const QStringList &arguments)
{
    const QString volumeOption = QStringLiteral("--volume=");
    QString volume;
    for (const QString &argument : arguments) {
        // The prefix match is case-sensitive, and a later --volume= replaces an earlier one.
        if (argument.startsWith(volumeOption))
            volume = argument.mid(volumeOption.size());
    }
    return volume;
}

QList<int> oldInstallerNumbers(const QString &version)
{
    // Drops the second character (the point) and reads the rest as one number. For "2.31" that
    // gives 231, so the list is 220..230. "1.09" gives 109, which is below 220, so the list is
    // empty. Text that does not parse gives an empty list.
    QString digits = version;
    if (digits.size() >= 2)
        digits.remove(1, 1);
    bool ok = false;
    const int current = digits.toInt(&ok);
    QList<int> numbers;
    for (int i = 220; ok && i < current; ++i)
        numbers.append(i);
    return numbers;
}

QStringList oldInstallerFolders(const QString &currentFolder, const QString &dataRoot,
                                const QString &downloads)
{
    QStringList folders;
    // Each folder gets a trailing slash before the duplicate test, so "a" and "a/" count as one.
    const auto add = [&](QString folder) {
        if (folder.isEmpty())
            return;
        if (!folder.endsWith(u'/'))
            folder += u'/';
        if (!folders.contains(folder))
            folders.append(folder);
    };
    add(currentFolder);
    // Takes the text before the last "Nereon/". For example, "/home/u/Nereon/data/" yields
    // "/home/u/". A match at position 0 would give an empty prefix, so it is skipped.
    const qsizetype nereon = dataRoot.lastIndexOf(QStringLiteral("Nereon/"));
    if (nereon > 0)
        add(dataRoot.left(nereon));
    add(downloads);
    return folders;
}

VersionCheckPlan planVersionCheck(std::optional<int> storedDay, int today)
{
    VersionCheckPlan plan;
    // With no stored day, the due day is tomorrow, so no check happens now and today + 61 is
    // stored. A stored day on or before today makes the check run now and stores today + 60. For
    // example, stored 100 and today 120 give checkNow with next day 180. A stored day still ahead
    // stores nothing and does not check.
    int due = today + 1;
    if (storedDay)
        due = *storedDay;
    else
        plan.nextCheckDay = today + 61;
    if (today >= due) {
        plan.nextCheckDay = today + 60;
        plan.checkNow = true;
    }
    return plan;
}

QStringList defaultCustomColors()
{
    QStringList colors;
    // Letters 'A' to 'P' give exactly sixteen entries.
    for (char letter = 'A'; letter <= 'P'; ++letter)
        colors.append(QStringLiteral("Color%1=FFFFFF").arg(QLatin1Char(letter)));
    return colors;
}

QString usbDriverFolder(const QString &baseFolder)
{
    if (baseFolder.isEmpty())
        return {};
    QString folder = baseFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("X1_USB_Driver/");
}

QString webAddress(const QString &caption)
{
    // Any "://" anywhere in the caption keeps it as it stands; otherwise https is put in front.
    if (caption.contains(QStringLiteral("://")))
        return caption;
    return QStringLiteral("https://") + caption;
}

QString mailAddress(const QString &caption, bool diveComputerQuestion)
{
    // The caption is placed into the mailto address as it is; only the subject is pre-encoded with
    // %20.
    return QStringLiteral("mailto:") + caption + QStringLiteral("?subject=") +
           (diveComputerQuestion ? QStringLiteral("Dive%20computer%20question")
                                 : QStringLiteral("Divelog%20program%20question"));
}

} // namespace StartupRules
