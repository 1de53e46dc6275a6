#include "LocaleFormats.h"

namespace LocaleFormats {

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
    return locale.timeFormat(QLocale::ShortFormat);
}

QString longTimeFormat(const QLocale &locale)
{
    return locale.timeFormat(QLocale::LongFormat);
}

QString shortMonthName(int month, const QLocale &locale)
{
    return locale.monthName(month, QLocale::ShortFormat);
}

QString timeSeparator(const QLocale &locale)
{
    const QString format = shortTimeFormat(locale);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'h' && c != u'H' && !c.isLetter())
            return QString(c);
        if (c == u'm')
            break;
    }
    return QStringLiteral(":");
}

QChar decimalSeparator(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

QChar listSeparator(const QLocale &locale)
{
    return decimalSeparator(locale) == u',' ? QChar(u';') : QChar(u',');
}

} // namespace LocaleFormats
