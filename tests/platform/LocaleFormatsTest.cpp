#include "LocaleFormats.h"

#include <gtest/gtest.h>

TEST(LocaleFormats, ListSeparatorFollowsTheDecimalSeparator)
{
    EXPECT_EQ(LocaleFormats::decimalSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), u'.');
    EXPECT_EQ(LocaleFormats::listSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), u',');
    EXPECT_EQ(LocaleFormats::decimalSeparator(QLocale(QLocale::German, QLocale::Germany)), u',');
    EXPECT_EQ(LocaleFormats::listSeparator(QLocale(QLocale::German, QLocale::Germany)), u';');
}

TEST(LocaleFormats, AbbreviatedMonthNamesComeFromTheLocale)
{
    EXPECT_EQ(LocaleFormats::shortMonthName(1, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Jan"));
    EXPECT_EQ(LocaleFormats::shortMonthName(3, QLocale(QLocale::German, QLocale::Germany)),
              QString::fromUtf8("März"));
}
