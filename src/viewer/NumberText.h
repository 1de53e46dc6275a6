#pragma once

#include <QLocale>
#include <QString>

// Numbers as the viewer shows them: the locale's decimal separator, no digit grouping.
namespace NumberText {

// "0.0", "0.00": a fixed number of decimals.
inline QString fixed(const QLocale &locale, double value, int decimals)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', decimals);
}

// "0.#": one decimal, left out when it is zero.
inline QString oneOptionalDecimal(const QLocale &locale, double value)
{
    QString text = fixed(locale, value, 1);
    const QString zero = locale.decimalPoint() + QLatin1Char('0');
    if (text.endsWith(zero))
        text.chop(zero.size());
    return text;
}

} // namespace NumberText
