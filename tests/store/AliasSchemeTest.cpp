/*
 * Checks AliasScheme, which turns a Scheme into readable aliases for dive file names and stores
 * them in a map file. Covered are example texts, default aliases for newly uploaded dives, renames
 * through SetAlias, and saving the scheme in Settings. Dive-number aliases add the extraNum offset
 * to the number when addSub is set; date aliases use the locale's short date format. Text that
 * could break the map's INI layout is flattened or refused before it is stored.
 */
#include "AliasScheme.h"

#include "DayNumber.h"
#include "IniFile.h"
#include "Settings.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using namespace AliasScheme;

namespace {

// The C locale has English month names, so expected texts do not depend on the machine's locale.
const QLocale kEnglish = QLocale::c();

// Fills number, file name and a start at 10:00 on date; other fields keep their defaults.
TNewDiveUpload newDive(int number, const char *fileName, QDate date = QDate(2015, 1, 5))
{
    TNewDiveUpload d;
    d.DiveNumber = number;
    d.FileName = QString::fromUtf8(fileName);
    d.DiveData.DiveStartTime = DayNumber::fromDateTime(QDateTime(date, QTime(10, 0)));
    return d;
}

// extra is the offset text, used only when addSub is set.
Scheme diveNumberScheme(bool addSub, const char *extra)
{
    Scheme s;
    s.kind = akDiveNumber;
    s.addSub = addSub;
    s.extraNum = QString::fromUtf8(extra);
    return s;
}

} // namespace

TEST(AliasScheme, ExampleTexts)
{
    const QDate today(2021, 3, 9);
    EXPECT_EQ(exampleText(Scheme(), today, kEnglish), QStringLiteral(" 186 09-Mar-2021"));
    // The example dive number is 225: without addSub the offset is ignored, with addSub -100 gives
    // 125, and text that is not a number leaves 225.
    EXPECT_EQ(exampleText(diveNumberScheme(false, "-100"), today, kEnglish), QStringLiteral(" My dive 225"));
    EXPECT_EQ(exampleText(diveNumberScheme(true, "-100"), today, kEnglish), QStringLiteral(" My dive 125"));
    EXPECT_EQ(exampleText(diveNumberScheme(true, "lots"), today, kEnglish), QStringLiteral(" My dive 225"));
    Scheme date;
    date.kind = akDate;
    EXPECT_EQ(exampleText(date, today, kEnglish),
              QStringLiteral(" Fred ") + kEnglish.toString(today, kEnglish.dateFormat(QLocale::ShortFormat)));
}

TEST(AliasScheme, DefaultAliasesAreWrittenAndReported)
{
    TestHome home;
    const QString map = home.storeFile(QStringLiteral("sn_map.ini"));
    // Dive numbers 117 and 118 with offset -100 become 17 and 18; the returned text lists each
    // alias followed by ", ".
    const QString text = ApplyDefaultAliases(
        diveNumberScheme(true, "-100"),
        {newDive(117, "00012345_117_05-Jan-2015"), newDive(118, "00012345_118_05-Jan-2015.nrdive")}, map,
        kEnglish);
    EXPECT_EQ(text, QStringLiteral("My dive 17, My dive 18, "));
    // The .nrdive suffix is dropped from the key, so both files are looked up by the bare name.
    EXPECT_EQ(Alias(map, QStringLiteral("00012345_117_05-Jan-2015")), QStringLiteral("My dive 17"));
    EXPECT_EQ(Alias(map, QStringLiteral("00012345_118_05-Jan-2015")), QStringLiteral("My dive 18"));

    Scheme date;
    date.kind = akDate;
    date.aliasDate = QStringLiteral("Reef");
    EXPECT_EQ(
        ApplyDefaultAliases(date, {newDive(3, "00012345_003_07-Feb-2016", QDate(2016, 2, 7))}, map, kEnglish),
        QStringLiteral("Reef ") +
            kEnglish.toString(QDate(2016, 2, 7), kEnglish.dateFormat(QLocale::ShortFormat)) +
            QStringLiteral(", "));
}

TEST(AliasScheme, NoSchemeWritesNothing)
{
    TestHome home;
    const QString map = home.storeFile(QStringLiteral("sn_map.ini"));
    // The default Scheme writes no alias, returns empty text and does not create the map file.
    EXPECT_EQ(ApplyDefaultAliases(Scheme(), {newDive(1, "00012345_001_05-Jan-2015")}, map), QString());
    EXPECT_FALSE(QFile::exists(map));
}

TEST(AliasScheme, RenameToBlanksRemovesTheAlias)
{
    TestHome home;
    const QString map = home.storeFile(QStringLiteral("sn_map.ini"));
    const QString name = QStringLiteral("00012345_001_05-Jan-2015");
    // Leading and trailing spaces are trimmed before storing.
    ASSERT_TRUE(SetAlias(map, name, QStringLiteral("  Blue hole ")));
    EXPECT_EQ(Alias(map, name), QStringLiteral("Blue hole"));
    // All-blank text removes the entry from section FILENAME_ALIAS.
    ASSERT_TRUE(SetAlias(map, name, QStringLiteral("   ")));
    EXPECT_FALSE(IniFile(map).valueExists(QStringLiteral("FILENAME_ALIAS"), name));
    // Removing an alias that is already gone still succeeds.
    EXPECT_TRUE(SetAlias(map, name, QString()));
}

TEST(AliasScheme, AliasesCannotBreakTheMapFile)
{
    TestHome home;
    const QString map = home.storeFile(QStringLiteral("sn_map.ini"));
    const QString name = QStringLiteral("00012345_001_05-Jan-2015");
    // Each CR and LF becomes a space, so the fake section header stays inside the value instead of
    // starting a section.
    ASSERT_TRUE(SetAlias(map, name, QStringLiteral("two\r\n[DEVICE_SN_MAP]\nz=1")));
    EXPECT_EQ(Alias(map, name), QStringLiteral("two  [DEVICE_SN_MAP] z=1"));
    EXPECT_TRUE(IniFile(map).sectionValues(QStringLiteral("DEVICE_SN_MAP")).isEmpty());
    // File names that would read as a section header, hold an equals sign or a line break, start
    // with a semicolon, or are empty are refused.
    for (const char *bad : {"[x]", "a=b", "", ";x", "a\nb"})
        EXPECT_FALSE(SetAlias(map, QString::fromUtf8(bad), QStringLiteral("x"))) << bad;
}

TEST(AliasScheme, SettingsRoundTrip)
{
    TestHome home;
    bool stored = true;
    // With no settings stored, the flag comes back false and the scheme keeps the passed-in
    // defaults, such as the "My dive" prefix.
    Scheme loaded = LoadAliasSettings(Scheme(), &stored);
    EXPECT_FALSE(stored);
    EXPECT_EQ(loaded.aliasNum, QStringLiteral("My dive"));

    Scheme s = diveNumberScheme(true, "-7");
    s.aliasNum = QStringLiteral("Lake");
    s.aliasDate = QStringLiteral("Sea");
    SaveAliasSettings(s);
    loaded = LoadAliasSettings(Scheme(), &stored);
    EXPECT_TRUE(stored);
    EXPECT_EQ(loaded.kind, int(akDiveNumber));
    EXPECT_TRUE(loaded.addSub);
    EXPECT_EQ(loaded.aliasNum, QStringLiteral("Lake"));
    EXPECT_EQ(loaded.aliasDate, QStringLiteral("Sea"));
    EXPECT_EQ(loaded.extraNum, QStringLiteral("-7"));
    const auto settings = Settings::openForReading();
    // akDiveNumber is stored as integer 1 under FilenameAlias and the offset as text.
    EXPECT_EQ(settings->readInteger(QStringLiteral("FilenameAlias")), 1);
    EXPECT_EQ(settings->readString(QStringLiteral("FilenameAliasExtraNum")), QStringLiteral("-7"));
}
