/*
 * Checks LocaleFormats, which derives separators, month names and time formats from a QLocale. The
 * list separator depends on the decimal separator, zone fields are stripped from time formats, and
 * the time separator is the text between the hour and minute fields. The last test runs real
 * locales through longTimeFormat, shortTimeFormat and timeSeparator together.
 */
#include "LocaleFormats.h"

#include <QDateTime>

#include <gtest/gtest.h>

TEST(LocaleFormats, ListSeparatorFollowsTheDecimalSeparator)
{
    EXPECT_EQ(LocaleFormats::decimalSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), u'.');
    EXPECT_EQ(LocaleFormats::listSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), u',');
    // German uses the comma for decimals, so the list separator moves to the semicolon.
    EXPECT_EQ(LocaleFormats::decimalSeparator(QLocale(QLocale::German, QLocale::Germany)), u',');
    EXPECT_EQ(LocaleFormats::listSeparator(QLocale(QLocale::German, QLocale::Germany)), u';');
}

TEST(LocaleFormats, AbbreviatedMonthNamesComeFromTheLocale)
{
    // Month numbers start at 1.
    EXPECT_EQ(LocaleFormats::shortMonthName(1, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Jan"));
    EXPECT_EQ(LocaleFormats::shortMonthName(3, QLocale(QLocale::German, QLocale::Germany)),
              QString::fromUtf8("März"));
}

TEST(LocaleFormats, ZoneFieldsLeaveTheTimeFormats)
{
    // Each t field, of any length, is removed together with the space, brackets or comma that
    // attach it; quoted text is left alone.
    const struct
    {
        const char *format, *expected;
    } cases[] = {
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"HH:mm:ss t", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss 's'"},
        {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
        {"HH:mm:ss tttt", "HH:mm:ss"},
        {"HH:mm 'at' ss", "HH:mm 'at' ss"}, // a quoted t is text
        {"AP h:mm", "AP h:mm"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocaleFormats::withoutTimeZone(QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(LocaleFormats, TimeSeparatorLiesBetweenHourAndMinute)
{
    // Quoted literal text between H and mm, such as ' h ', comes back unquoted; with no
    // hour-to-minute text, as in HHmm or mm:ss, a colon is returned.
    const struct
    {
        const char *format, *separator;
    } cases[] = {
        {"h:mm AP", ":"}, {"AP h:mm", ":"},  {"ah:mm", ":"},
        {"H.mm", "."},    {"HH.mm.ss", "."}, {"HH 'h' mm", " h "},
        {"HHmm", ":"},    {"mm:ss", ":"},    {"'o''clock' H-mm", "-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocaleFormats::timeSeparatorOf(QString::fromUtf8(c.format)), QString::fromUtf8(c.separator))
            << c.format;
}

TEST(LocaleFormats, LocalesGiveDiveTimesWithoutZones)
{
    const QTime time(9, 36, 0);
    // The zone abbreviation the system shows right now; no formatted time may contain it.
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    const struct
    {
        QLocale locale;
        const char *longTime, *separator;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "9:36:00 AM", ":"},
        {QLocale(QLocale::German, QLocale::Germany), "09:36:00", ":"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "9.36.00", "."},
        {QLocale(QLocale::Spanish, QLocale::Spain), "9:36:00", ":"},
        {QLocale(QLocale::Chinese, QLocale::China), "09:36:00", ":"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), nullptr, ":"},
        {QLocale(QLocale::Tamil, QLocale::India), nullptr, ":"},
    };
    for (const auto &c : cases) {
        const QString shown = c.locale.toString(time, LocaleFormats::longTimeFormat(c.locale));
        // A null longTime leaves the full text unchecked for that locale, but the zone and
        // separator checks still run.
        if (c.longTime) {
            EXPECT_EQ(shown, QString::fromUtf8(c.longTime)) << qPrintable(c.locale.name());
        }
        EXPECT_FALSE(shown.contains(zone)) << qPrintable(shown);
        // The short format must carry no bracketed zone either.
        EXPECT_FALSE(c.locale.toString(time, LocaleFormats::shortTimeFormat(c.locale)).contains(u'('));
        EXPECT_EQ(LocaleFormats::timeSeparator(c.locale), QString::fromUtf8(c.separator))
            << qPrintable(c.locale.name());
    }
}
