/*
 * Converts between string lists and one line of comma text, and joins lines with CR LF. split
 * walks the text once with a single index, reading each item either as a quoted run or as a bare
 * run up to a blank or comma. join quotes every item that split would otherwise cut or lose, so
 * split reads join's output back as the same items.
 */
#include "CommaText.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    // Every control code from 1 up to the space counts as a blank; NUL does not, so it stays
    // inside a bare item.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

namespace CommaText {

QStringList split(QStringView text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // A doubled quote inside gives one quote; a quote never closed runs to the end of the
        // text.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Blanks end a bare item as a comma does, so "a b" gives two items, and so does "a"b
            // after a quoted item.
            while (i < n && !isBlank(text[i]) && text[i] != u',')
                item += text[i++];
        }
        lines.append(item);
        skipBlanks();
        // Empty items come from commas alone: "a, ,b" gives a, an empty item and b.
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
            // A trailing comma still separates an empty last item.
            if (i == n)
                lines.append(QString());
        }
    }
    return lines;
}

QString join(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        const bool quote = item.isEmpty() || std::any_of(item.begin(), item.end(), [](QChar c) {
                               return isBlank(c) || c == u',' || c == u'"';
                           });
        // For example, say "hi" becomes "say ""hi""".
        if (quote)
            parts.append(u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"');
        else
            parts.append(item);
    }
    return parts.join(u',');
}

QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace CommaText
