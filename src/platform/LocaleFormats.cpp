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
