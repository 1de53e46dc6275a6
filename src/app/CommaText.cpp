/*
 * Turns a list of strings into one text line and back. split reads items separated by commas or
 * blanks, where a double-quoted item may hold anything and a doubled quote inside it stands for
 * one quote. join writes the form split reads, quoting any item that is empty or holds a blank,
 * comma or quote, so empty items survive the trip.
 */
#include "CommaText.h"

#include <algorithm>

namespace CommaText {

namespace {
// Every character at or below U+0020 counts, so tabs, line breaks and other control characters
// separate items just as a space does.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}
} // namespace

QStringList split(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading blanks are dropped, so an empty or all-blank text gives an empty list.
    while (i < n && isBlank(text.at(i)))
        ++i;
    while (i < n) {
        QString item;
        // A quoted item runs to its closing quote. One with no closing quote takes the rest of the
        // text. For example, `"x ""y"""` reads as x "y".
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // Two quotes in a row inside quotes add one quote and keep the item open. A
                    // single quote ends it.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item stops at a comma or a blank, so "a b" gives two items, and "a,,b"
            // gives "a", "" and "b".
            while (i < n && text.at(i) != u',' && !isBlank(text.at(i)))
                item += text.at(i++);
        }
        items.append(item);
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i < n && text.at(i) == u',') {
            ++i;
            while (i < n && isBlank(text.at(i)))
                ++i;
            // A comma at the very end, even with blanks after it, adds a final empty item: "a,"
            // gives "a" and "".
            if (i == n)
                items.append(QString());
        }
    }
    return items;
}

QString join(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        // Quoting the empty item makes join write `""`, which split reads back as one empty item
        // rather than nothing.
        const bool quote = item.isEmpty() || std::any_of(item.begin(), item.end(), [](QChar c) {
                               return isBlank(c) || c == u',' || c == u'"';
                           });
        if (quote)
            parts.append(u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"');
        else
            parts.append(item);
    }
    return parts.join(u',');
}

} // namespace CommaText
