/*
 * Checks how store file names become the dive list: demo dives are dropped, the rest are sorted by
 * the date read from each name, shown with shortened texts or aliases, and given a date key.
 * DiveList::build takes names without extension, alias lines, the sort options, a locale and
 * today's date. It returns the parallel MasterFileList, displayTexts and dateKeys lists along with
 * the alias entries. listStore does the same from a folder on disk, and small helpers read dive
 * numbers and step between neighbours.
 */
#include "DiveList.h"

#include "IniFile.h"
#include "TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A fixed today keeps the fallback dates in the date-key cases reproducible.
const QDate kToday(2020, 7, 15);
const QLocale kEnglish = QLocale::c();
const QLocale kFrench(QLocale::French, QLocale::France);

QStringList names(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Date keys count days from 30 Dec 1899 as day 0, so 5 Jan 2015 is 42009.
int key(QDate date)
{
    return int(QDate(1899, 12, 30).daysTo(date));
}

// Wraps DiveList::build with the fixed today and the two sort flags, defaulting to date order with
// the oldest dive first.
DiveList::Listing build(const QStringList &files, const QStringList &aliases = {}, bool byDate = true,
                        bool newFirst = false, const QLocale &locale = kEnglish)
{
    return DiveList::build(files, aliases, {byDate, newFirst}, locale, kToday);
}

} // namespace

// One dateKey input: the date part of a name, the locale to read it in and the day it must yield.
struct DateKeyCase
{
    const char *datePart;
    const QLocale *locale;
    QDate expected;
};

class DateKeyTest : public testing::TestWithParam<DateKeyCase>
{};

TEST_P(DateKeyTest, ReadsTheDatePart)
{
    const DateKeyCase &c = GetParam();
    EXPECT_EQ(DiveList::dateKey(QString::fromUtf8(c.datePart), *c.locale, kToday), key(c.expected))
        << c.datePart;
}

// Month names match regardless of case. With French, an English abbreviation is read by its first
// letter alone, so Aug becomes April and Jan, Jun and Jul all become June. A day outside the month
// is clamped to the month's first or last day. A missing year, as in 05-Jan, is taken from today.
INSTANTIATE_TEST_SUITE_P(Cases, DateKeyTest,
                         testing::Values(DateKeyCase{"05-Jan-2015", &kEnglish, QDate(2015, 1, 5)},
                                         DateKeyCase{"05-Jul-2015", &kEnglish, QDate(2015, 7, 5)},
                                         DateKeyCase{"05-jun-2015", &kEnglish, QDate(2015, 6, 5)},
                                         // Another language's abbreviations: the first letter decides.
                                         DateKeyCase{"05-Mar-2015", &kFrench, QDate(2015, 3, 5)},
                                         DateKeyCase{"05-Apr-2015", &kFrench, QDate(2015, 4, 5)},
                                         DateKeyCase{"05-Aug-2015", &kFrench, QDate(2015, 4, 5)},
                                         DateKeyCase{"05-Jan-2015", &kFrench, QDate(2015, 6, 5)},
                                         DateKeyCase{"05-Jun-2015", &kFrench, QDate(2015, 6, 5)},
                                         DateKeyCase{"05-Jul-2015", &kFrench, QDate(2015, 6, 5)},
                                         DateKeyCase{"05-Dec-2015", &kFrench, QDate(2015, 12, 5)},
                                         DateKeyCase{"05-mars-2015", &kFrench, QDate(2015, 3, 5)},
                                         // Days that do not exist.
                                         DateKeyCase{"31-Apr-2015", &kEnglish, QDate(2015, 4, 30)},
                                         DateKeyCase{"31-Nov-2015", &kEnglish, QDate(2015, 11, 30)},
                                         DateKeyCase{"29-Feb-2015", &kEnglish, QDate(2015, 2, 28)},
                                         DateKeyCase{"29-Feb-2016", &kEnglish, QDate(2016, 2, 29)},
                                         DateKeyCase{"30-Feb-2016", &kEnglish, QDate(2016, 2, 29)},
                                         DateKeyCase{"00-Jan-2015", &kEnglish, QDate(2015, 1, 1)},
                                         DateKeyCase{"45-Jan-2015", &kEnglish, QDate(2015, 1, 31)},
                                         // Parts that do not read fall back to today's.
                                         DateKeyCase{"xx-Zzz-yyyy", &kEnglish, kToday},
                                         DateKeyCase{"", &kEnglish, kToday},
                                         DateKeyCase{"05-Jan", &kEnglish, QDate(2020, 1, 5)}));

TEST(DiveList, OneDeviceShowsNumberAndDate)
{
    const DiveList::Listing l =
        build(names({"00012345_002_06-Jan-2015", "00012345_001_05-Jan-2015", "00012345_003_01-Feb-2015"}));
    // Names sort by their date, and with a single device the serial is left out of the display
    // text.
    EXPECT_EQ(l.MasterFileList,
              names({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_01-Feb-2015"}));
    EXPECT_EQ(l.displayTexts, names({"001_05-Jan-2015", "002_06-Jan-2015", "003_01-Feb-2015"}));
    EXPECT_EQ(l.dateKeys,
              QList<int>({key(QDate(2015, 1, 5)), key(QDate(2015, 1, 6)), key(QDate(2015, 2, 1))}));
}

TEST(DiveList, SeveralDevicesShowShortenedSerials)
{
    // With two serials, each display text keeps a shortened serial, and the 2015 dive still sorts
    // before the 2019 one.
    const DiveList::Listing l = build(names({"18030022_001_12-Mar-2019", "00012345_001_05-Jan-2015"}));
    EXPECT_EQ(l.displayTexts, names({"12345_001_05-Jan-2015", "22 001_12-Mar-2019"}));
}

TEST(DiveList, OnlyDemoDivesListNothing)
{
    // Names carrying DemoDive in either field are dropped, so a list holding nothing else is
    // empty, as is one built from no names.
    EXPECT_TRUE(build(names({"DemoDive_001_05-Jan-2015", "00000000_002_DemoDive"})).empty());
    EXPECT_TRUE(build({}).empty());
}

TEST(DiveList, EqualDatesKeepTheFileSystemOrderAndReverseWhole)
{
    const QStringList files = names({"00000002_001_05-Jan-2015", "00000001_009_05-Jan-2015",
                                     "00000001_001_01-Jan-2015", "DemoDive_05-Jan-2015"});
    // Equal dates keep their input order, and the newest-first flag reverses the whole sorted
    // list, ties included. Without date sorting the input order stands. The demo name is dropped
    // in every case.
    EXPECT_EQ(build(files).MasterFileList,
              names({"00000001_001_01-Jan-2015", "00000002_001_05-Jan-2015", "00000001_009_05-Jan-2015"}));
    EXPECT_EQ(build(files, {}, true, true).MasterFileList,
              names({"00000001_009_05-Jan-2015", "00000002_001_05-Jan-2015", "00000001_001_01-Jan-2015"}));
    EXPECT_EQ(build(files, {}, false, false).MasterFileList,
              names({"00000002_001_05-Jan-2015", "00000001_009_05-Jan-2015", "00000001_001_01-Jan-2015"}));
}

TEST(DiveList, AliasesReplaceTheDisplayText)
{
    // An alias line is kept only if its name matches a listed file exactly and its text is not
    // empty. Index 1 is the file's place after sorting, where the 017 dive comes second.
    const DiveList::Listing l =
        build(names({"00012345_017_05-Feb-2015", "00012345_001_05-Jan-2015"}),
              names({"00012345_017_05-Feb-2015=Blue hole", "00012345_001_05-Jan-2015=", "00099999_001_x=Gone",
                     "00012345_017_05-Feb-2015x=Other"}));
    ASSERT_EQ(l.FileNameAlias.size(), 1);
    EXPECT_EQ(l.FileNameAlias[0].Index, 1);
    EXPECT_EQ(l.FileNameAlias[0].Alias, QStringLiteral("Blue hole"));
    EXPECT_EQ(l.displayTexts, names({"001_05-Jan-2015", "Blue hole"}));
}

TEST(DiveList, ReadsTheStoreAndItsAliases)
{
    TestHome home;
    // Only the .nrdive files are listed, without their extension; the .txt twin and the demo dive
    // are left out.
    for (const char *n : {"00012345_002_06-Jan-2015.nrdive", "00012345_001_05-Jan-2015.nrdive",
                          "00012345_001_05-Jan-2015.txt", "DemoDive.nrdive"})
        QFile(home.storeFile(QString::fromUtf8(n))).open(QIODevice::WriteOnly);
    // Aliases are read from sn_map.ini in the store, and an alias that itself contains " = " is
    // kept whole.
    IniFile(home.storeFile(QStringLiteral("sn_map.ini")))
        .writeString(QStringLiteral("FILENAME_ALIAS"), QStringLiteral("00012345_002_06-Jan-2015"),
                     QStringLiteral("Wreck = deep"));
    const DiveList::Listing l = DiveList::listStore(home.folders().storeFolder, {}, kEnglish, kToday);
    EXPECT_EQ(l.MasterFileList, names({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015"}));
    EXPECT_EQ(l.displayTexts, names({"001_05-Jan-2015", "Wreck = deep"}));
}

TEST(DiveList, DiveNumberOfAName)
{
    // The dive number is the field after the serial, whether the serial ends with an underscore or
    // a space. A field that is not digits gives no number.
    EXPECT_EQ(DiveList::diveNumber(QStringLiteral("00012345_017_05-Jan-2015")), 17);
    EXPECT_EQ(DiveList::diveNumber(QStringLiteral("7 017_12-Mar-2019")), 17);
    EXPECT_EQ(DiveList::diveNumberText(QStringLiteral("0001234_5x_1")), QStringLiteral("0001234"));
    EXPECT_FALSE(DiveList::diveNumber(QStringLiteral("00012345_abc_05-Jan-2015")));
}

TEST(DiveList, NeighboursWrapAround)
{
    // Stepping past either end wraps around. With the reverse flag, a step of +1 moves towards
    // lower indices. A one-entry list stays at index 0.
    EXPECT_EQ(DiveList::neighbourIndex(4, +1, false, 5), 0);
    EXPECT_EQ(DiveList::neighbourIndex(0, -1, false, 5), 4);
    EXPECT_EQ(DiveList::neighbourIndex(2, +1, false, 5), 3);
    EXPECT_EQ(DiveList::neighbourIndex(2, +1, true, 5), 1);
    EXPECT_EQ(DiveList::neighbourIndex(0, +1, true, 5), 4);
    EXPECT_EQ(DiveList::neighbourIndex(0, +1, false, 1), 0);
}
