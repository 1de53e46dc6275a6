#include "DayNumber.h"

#include <gtest/gtest.h>

TEST(DayNumber, KnownDates)
{
    EXPECT_DOUBLE_EQ(DayNumber::fromDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(DayNumber::fromDateTime(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_DOUBLE_EQ(DayNumber::fromDateTime(QDateTime(QDate(2015, 1, 5), QTime(18, 0))), 42009.75);
    // Before the epoch the fraction counts away from zero.
    EXPECT_DOUBLE_EQ(DayNumber::fromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(DayNumber, RoundTripsToTheMillisecond)
{
    const QDateTime times[] = {QDateTime(QDate(2015, 1, 5), QTime(9, 41, 17, 250)),
                               QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
                               QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999))};
    for (const QDateTime &t : times)
        EXPECT_EQ(DayNumber::toDateTime(DayNumber::fromDateTime(t)), t) << t.toString().toStdString();
}
