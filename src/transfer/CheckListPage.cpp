/*
 * Builds the X1 check-list flash page from text lines and keeps those lines in a CRLF text file in
 * the store folder. cleanCharacters and fitWidth prepare single lines; build then lays them out as
 * UTF-16 entries behind a marker, and load and save move the lines to and from disk through
 * AtomicFile.
 */
#include "CheckListPage.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "Folders.h"
#include "LittleEndian.h"

namespace CheckListPage {

namespace {

constexpr std::uint32_t kMarker = 0xB15A26FE;
constexpr int kEntrySize = 40;
constexpr int kFirstEntry = 8;

bool allowed(QChar c)
{
    // Only the low byte is tested, so any character whose low byte is in range passes, whatever
    // its high byte.
    const int low = c.unicode() & 0xFF;
    if (low >= 32 && low <= 122)
        return true;
    switch (low) {
    case 0xC4:
    case 0xC5:
    case 0xD8:
    case 0xDF:
    case 0xE0:
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE8:
    case 0xE9:
    case 0xF6:
    case 0xF8:
    case 0xF9:
    case 0xFC:
        return true;
    default:
        return false;
    }
}

} // namespace

QString cleanCharacters(const QString &line)
{
    QString cleaned = line;
    // Characters are replaced, not removed, so the length and the positions of the other
    // characters stay the same.
    for (qsizetype i = cleaned.size() - 1; i >= 0; --i) {
        if (!allowed(cleaned.at(i)))
            cleaned[i] = u' ';
    }
    return cleaned;
}

QString fitWidth(const QString &line, const std::function<int(const QString &)> &width)
{
    QString fitted = line;
    // The line is shortened one character at a time until the measured width fits; a line that
    // never fits ends up empty.
    while (!fitted.isEmpty() && width(fitted) > kMaxWidth)
        fitted.chop(1);
    return fitted;
}

Page build(const QStringList &lines)
{
    Page page;
    QStringList entries;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            entries.append(line.left(kMaxChars));
    }
    page.entries = int(entries.size());
    if (entries.size() > kMaxEntries) {
        page.error = QStringLiteral("The X1 holds at most %1 check list items; this list has %2. "
                                    "Remove %3 of them and upload again.")
                         .arg(kMaxEntries)
                         .arg(entries.size())
                         .arg(entries.size() - kMaxEntries);
        return page;
    }
    // Unused bytes are 0xFF. An empty list gives an all-0xFF page with no marker, which clears the
    // stored list.
    page.bytes = QByteArray(kPageSize, char(0xFF));
    if (entries.isEmpty())
        return page;
    LE::putU32(page.bytes, 0, kMarker);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Each entry takes 40 bytes: up to 19 UTF-16 characters plus a zero terminator. Entry 12
        // starts at 8 + 12 × 40 = 488 and ends exactly at byte 527.
        const qsizetype at = kFirstEntry + i * kEntrySize;
        const QString &text = entries.at(i);
        for (qsizetype c = 0; c < text.size(); ++c)
            LE::putU16(page.bytes, at + 2 * c, text.at(c).unicode());
        LE::putU16(page.bytes, at + 2 * text.size(), 0);
    }
    return page;
}

QString filePath()
{
    return Folders::current().storeFolder + QLatin1String(kFileName);
}

bool load(QStringList &lines, QString *error)
{
    lines.clear();
    QByteArray data;
    switch (AtomicFile::readIfExists(filePath(), data, error)) {
    case AtomicFile::ReadResult::Missing:
        return true;
    case AtomicFile::ReadResult::Failed:
        return false;
    case AtomicFile::ReadResult::Read:
        break;
    }
    QString text = Ansi::fromAnsi(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines = text.split(u'\n');
    // A file ending in a line break would otherwise give a trailing empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool save(const QStringList &lines, QString *error)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return AtomicFile::write(filePath(), Ansi::toAnsi(text), error);
}

} // namespace CheckListPage
