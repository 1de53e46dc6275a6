/*
 * Checks that dive file names combine a serial padded to eight characters (dashes dropped, longer
 * serials kept whole), a dive number of at least three digits and the date with the locale's month
 * abbreviation. It also checks that demo dives are recognised by their name.
 */
#include "DiveFileName.h"

#include <gtest/gtest.h>

TEST(DiveFileName, SerialNumberAndDate)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(diveFileName(QStringLiteral("12345"), 7, QDate(2015, 1, 5), english),
              QStringLiteral("00012345_007_05-Jan-2015.nrdive"));
    EXPECT_EQ(diveFileName(QStringLiteral("1234-5678"), 1234, QDate(2020, 12, 31), english),
              QStringLiteral("12345678_1234_31-Dec-2020.nrdive"));
    EXPECT_EQ(diveFileName(QStringLiteral("A1B2C3D4E5"), 1, QDate(2021, 3, 9), english),
              QStringLiteral("A1B2C3D4E5_001_09-Mar-2021.nrdive"));
    // The date starts at character 14 for an eight-character serial and a three-digit number.
    EXPECT_EQ(diveFileName(QStringLiteral("1"), 2, QDate(2015, 1, 5), english).mid(13, 11),
              QStringLiteral("05-Jan-2015"));
}

TEST(DiveFileName, MonthNamesOfTheLocale)
{
    // A German locale writes März, so the name is not limited to ASCII.
    EXPECT_EQ(
        diveFileName(QStringLiteral("1"), 1, QDate(2015, 3, 5), QLocale(QLocale::German, QLocale::Germany)),
        QString::fromUtf8("00000001_001_05-März-2015.nrdive"));
}

TEST(DiveFileName, DemoDives)
{
    EXPECT_TRUE(isDemoDive(QStringLiteral("DemoDive_001.nrdive")));
    EXPECT_FALSE(isDemoDive(QStringLiteral("00012345_007_05-Jan-2015.nrdive")));
}
