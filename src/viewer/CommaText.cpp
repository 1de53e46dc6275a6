/*
 * Converts between a list of strings and one comma-separated text. join quotes items that hold
 * blanks, control characters, quotes or commas and doubles the quotes inside; split reverses this,
 * skipping blanks between items and stopping at a NUL.
 */
#include "CommaText.h"

namespace CommaText {
namespace {

bool needsQuotes(const QString &line)
{
    for (const QChar c : line) {
        if (c.unicode() <= u' ' || c == u'"' || c == u',')
            return true;
    }
    return false;
}

bool isBlank(QChar c)
{
    // NUL is not blank, so split stops at it instead of skipping it.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

QString join(const QStringList &lines)
{
    // A lone empty line becomes a pair of quotes, since an empty text would split to no items.
    if (lines.size() == 1 && lines.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList items;
    items.reserve(lines.size());
    for (const QString &line : lines) {
        if (needsQuotes(line)) {
            QString quoted = line;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            items.append(u'"' + quoted + u'"');
        } else {
            items.append(line);
        }
    }
    return items.join(u',');
}

QStringList split(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isBlank(text[p]))
        ++p;
    while (p < n && text[p] != QChar(0)) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                if (text[p] == u'"') {
                    if (p + 1 < n && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    // A closing quote ends the item; with none, the item takes the rest of the
                    // text.
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p].unicode() > u' ' && text[p] != u',')
                ++p;
            item = text.mid(start, p - start);
        }
        lines.append(item);
        while (p < n && isBlank(text[p]))
            ++p;
        if (p < n && text[p] == u',') {
            // A comma that ends the text adds a final empty item: "a," gives "a" and "".
            if (p + 1 == n)
                lines.append(QString());
            do {
                ++p;
            } while (p < n && isBlank(text[p]));
        }
    }
    return lines;
}

} // namespace CommaText
