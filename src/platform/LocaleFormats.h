#pragma once

#include <QLocale>
#include <QString>

// The user's regional formats, as the program shows and exports dates and numbers.
namespace LocaleFormats {

QString shortDateFormat(const QLocale &locale = QLocale::system());
QString longDateFormat(const QLocale &locale = QLocale::system());
// Time formats for dive times, which are the dive computer's clock: without time-zone fields.
QString shortTimeFormat(const QLocale &locale = QLocale::system());
QString longTimeFormat(const QLocale &locale = QLocale::system());
// What the short time format puts between hours and minutes.
QString timeSeparator(const QLocale &locale = QLocale::system());
// The pieces above on a format string of their own ("h:mm:ss AP t" → "h:mm:ss AP").
QString withoutTimeZone(const QString &format);
// The literal text between the hour and the minute fields ("." for "H.mm"), ":" when there is none.
QString timeSeparatorOf(const QString &format);
// month is 1..12.
QString shortMonthName(int month, const QLocale &locale = QLocale::system());
QChar decimalSeparator(const QLocale &locale = QLocale::system());
// ";" where the decimal separator is a comma, else ",".
QChar listSeparator(const QLocale &locale = QLocale::system());

} // namespace LocaleFormats
