/*
 * Wraps QLocale's date, time, month and number formats for display and export. Time formats go
 * through withoutTimeZone, which copies a format field by field and drops each 't' zone field
 * together with the blanks, commas or brackets that join it to its neighbours. timeSeparatorOf
 * scans the short time format for the literal text between hours and minutes. Both scanners step
 * over quoted text with quotedEnd, so letters inside quotes are never taken for fields.
 */
#include "LocaleFormats.h"

namespace LocaleFormats {
namespace {

// The position after the quoted text that starts at i ("''" inside it is a quote mark).
qsizetype quotedEnd(const QString &format, qsizetype i)
{
    const qsizetype n = format.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (format[j] != u'\'')
            continue;
        if (j + 1 < n && format[j + 1] == u'\'') {
            ++j;
            continue;
        }
        // For "'a''b'x" starting at 0, the pair at 2–3 is skipped and the closing quote at 5 gives
        // 6. An unterminated quote runs to n.
        return j + 1;
    }
    return n;
}

} // namespace

QString shortDateFormat(const QLocale &locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString longDateFormat(const QLocale &locale)
{
    return locale.dateFormat(QLocale::LongFormat);
}

QString shortTimeFormat(const QLocale &locale)
{
    return withoutTimeZone(locale.timeFormat(QLocale::ShortFormat));
}

QString longTimeFormat(const QLocale &locale)
{
    return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

QString timeSeparator(const QLocale &locale)
{
    return timeSeparatorOf(shortTimeFormat(locale));
}

QString withoutTimeZone(const QString &format)
{
    // Blanks, commas and an opening bracket tie a zone field to the field before it.
    const auto glue = [](QChar c) {
        return c.isSpace() || c == u',' || c == u'(';
    };
    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        if (format[i] == u'\'') {
            const qsizetype end = quotedEnd(format, i);
            out += format.mid(i, end - i);
            i = end;
        } else if (format[i] == u't') {
            while (i < n && format[i] == u't')
                ++i;
            bool bracket = false;
            // For "HH:mm (t)", out is "HH:mm (" when the zone is reached. The space and bracket
            // are chopped, bracket becomes true, and the ")" is skipped below, leaving "HH:mm".
            while (!out.isEmpty() && glue(out.back())) {
                bracket = bracket || out.back() == u'(';
                out.chop(1);
            }
            if (bracket) {
                while (i < n && format[i].isSpace())
                    ++i;
                if (i < n && format[i] == u')')
                    ++i;
            }
            // A leading zone such as "t, HH:mm" leaves out empty, so the blanks and commas after
            // it are dropped too, giving "HH:mm".
            if (out.isEmpty()) {
                while (i < n && (format[i].isSpace() || format[i] == u','))
                    ++i;
            }
        } else {
            // Every other character, field letters included, is copied unchanged.
            out += format[i++];
        }
    }
    return out;
}

QString timeSeparatorOf(const QString &format)
{
    const qsizetype n = format.size();
    qsizetype i = 0;
    // Up to the end of the hour field, quoted text skipped.
    while (i < n && format[i] != u'h' && format[i] != u'H')
        i = format[i] == u'\'' ? quotedEnd(format, i) : i + 1;
    while (i < n && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    // No hour field, or nothing after it, gives the default ":".
    if (i >= n)
        return QStringLiteral(":");
    QString separator;
    while (i < n && format[i] != u'm') {
        if (format[i] == u'\'') {
            const qsizetype end = quotedEnd(format, i);
            // Quoted text adds its inner characters with doubled quotes made single: "H'h'mm"
            // gives "h".
            separator += format.mid(i + 1, end - i - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            i = end;
        } else {
            separator += format[i++];
        }
    }
    // Run-together fields such as "HHmm" give an empty separator, and an hour with no minute field
    // after it runs to the end; both fall back to ":".
    return i < n && !separator.isEmpty() ? separator : QStringLiteral(":");
}

QString shortMonthName(int month, const QLocale &locale)
{
    return locale.monthName(month, QLocale::ShortFormat);
}

QChar decimalSeparator(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    // Only the first character of the locale's decimal point is kept; an empty one gives '.'.
    return point.isEmpty() ? QChar(u'.') : point.front();
}

QChar listSeparator(const QLocale &locale)
{
    // A locale writing 1,5 lists with ';'; one writing 1.5 lists with ','.
    return decimalSeparator(locale) == u',' ? QChar(u';') : QChar(u',');
}

} // namespace LocaleFormats
