/*
 * Tests SerialMap, which keeps device serials under letter-code keys in one INI section and
 * file-name aliases in another. Registering appends a serial under the code after the last key.
 * Rebuilding adds the serials of the store's dive files and merges aliases from another map file.
 * Each change first reads the map and fails with an error, leaving the file byte for byte as it
 * was, when that read fails.
 */
#include "SerialMap.h"

#include "AliasScheme.h"
#include "IniFile.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Section names as they appear in the map file.
const QString kDevices = QStringLiteral("DEVICE_SN_MAP");
const QString kAliases = QStringLiteral("FILENAME_ALIAS");

} // namespace

TEST(SerialMap, LetterCodes)
{
    // From 27 on, take m = n - 26. The first letter is the (m div 26)-th letter counted from a at
    // zero, and the second is letter m mod 26, with 0 taken as z. For 52, m is 26, giving b then
    // z; for 27, m is 1, giving aa.
    const std::pair<int, const char *> cases[] = {{1, "a"},   {26, "z"},  {27, "aa"}, {51, "ay"},
                                                  {52, "bz"}, {78, "cz"}, {79, "ca"}, {53, "ba"}};
    for (const auto &[number, code] : cases)
        EXPECT_EQ(SerialMap::letterCode(number), QLatin1String(code)) << number;
    EXPECT_EQ(SerialMap::letterCodeNumber(QStringLiteral("a")), 1);
    EXPECT_EQ(SerialMap::letterCodeNumber(QStringLiteral("z")), 26);
    EXPECT_EQ(SerialMap::letterCodeNumber(QStringLiteral("ay")), 51);
    EXPECT_EQ(SerialMap::letterCodeNumber(QStringLiteral("bz")), 78);
}

TEST(SerialMap, RegisterAddsEachSerialOnce)
{
    TestHome home;
    // An empty serial is ignored, and the file is not even created.
    SerialMap::RegisterDeviceSerial(QString());
    EXPECT_FALSE(QFile::exists(SerialMap::filePath()));
    SerialMap::RegisterDeviceSerial(QStringLiteral("00012345"));
    SerialMap::RegisterDeviceSerial(QStringLiteral("00067890"));
    SerialMap::RegisterDeviceSerial(QStringLiteral("00012345"));
    // Contained anywhere in a line counts as present.
    SerialMap::RegisterDeviceSerial(QStringLiteral("1234"));
    // So 1234, found inside 00012345, adds nothing and only two keys result.
    EXPECT_EQ(IniFile(SerialMap::filePath()).sectionValues(kDevices),
              QStringList({QStringLiteral("a=00012345"), QStringLiteral("b=00067890")}));
}

TEST(SerialMap, RegisterContinuesFromTheLastKey)
{
    TestHome home;
    IniFile ini(SerialMap::filePath());
    // Fifty-one keys, a to ay, written straight into the map.
    for (int n = 1; n <= 51; ++n)
        ini.writeString(kDevices, SerialMap::letterCode(n),
                        QStringLiteral("S%1").arg(n, 7, 10, QLatin1Char('0')));
    SerialMap::RegisterDeviceSerial(QStringLiteral("NEW00052"));
    // After bz, whose number is 78, the next key is 79, ca, not the 53rd code ba, because
    // numbering follows the last key rather than the count.
    SerialMap::RegisterDeviceSerial(QStringLiteral("NEW00053"));
    const QStringList lines = IniFile(SerialMap::filePath()).sectionValues(kDevices);
    ASSERT_EQ(lines.size(), 53);
    EXPECT_EQ(lines[51], QStringLiteral("bz=NEW00052"));
    EXPECT_EQ(lines[52], QStringLiteral("ca=NEW00053"));
}

TEST(SerialMap, RebuildAddsStoreSerialsAndMergesAliases)
{
    TestHome home;
    IniFile store(SerialMap::filePath());
    store.writeString(kDevices, QStringLiteral("a"), QStringLiteral("00012345"));
    store.writeString(kAliases, QStringLiteral("00012345_001_05-Jan-2015"), QStringLiteral("Old name"));
    // The store holds one more dive of the known serial, one dive of a new serial, and a text file
    // whose serial must not be picked up.
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00012345_002_06-Jan-2015.nrdive"))));
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00099999_001_07-Jan-2015.nrdive"))));
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00088888_001_07-Jan-2015.txt"))));

    // This file plays the map from elsewhere. Its alias for the same dive replaces the local one,
    // and a value containing an equals sign is kept whole.
    const QString other = home.path() + QStringLiteral("/other.ini");
    IniFile backup(other);
    backup.writeString(kAliases, QStringLiteral("00012345_001_05-Jan-2015"),
                       QStringLiteral("Blue hole = deep"));
    backup.writeString(kAliases, QStringLiteral("00077777_003_01-Feb-2016"), QString(1200, u'x'));

    SerialMap::RebuildSerialMap(other);
    const IniFile result(SerialMap::filePath());
    // Only .nrdive files give serials: the known one is not repeated and the new one gets code b.
    EXPECT_EQ(result.sectionValues(kDevices),
              QStringList({QStringLiteral("a=00012345"), QStringLiteral("b=00099999")}));
    EXPECT_EQ(result.readString(kAliases, QStringLiteral("00012345_001_05-Jan-2015")),
              QStringLiteral("Blue hole = deep"));
    // Aliases of dives that are not in the store are copied too, cut at 1000 characters.
    EXPECT_EQ(result.readString(kAliases, QStringLiteral("00077777_003_01-Feb-2016")), QString(1000, u'x'));

    // An empty path still rebuilds from the store, and running it again adds no duplicate serial.
    SerialMap::RebuildSerialMap(QString());
    EXPECT_EQ(IniFile(SerialMap::filePath()).sectionValues(kDevices).size(), 2);
}

TEST(SerialMap, AMapThatCannotBeReadIsNeverWritten)
{
    TestHome home;
    const QByteArray text =
        "[DEVICE_SN_MAP]\r\na=00012345\r\n\r\n[FILENAME_ALIAS]\r\n00012345_001_x=Reef\r\n";
    // With a serial, an alias and a store dive of another serial all present, each change below
    // would alter the file if it went ahead.
    ASSERT_TRUE(TestFiles::write(SerialMap::filePath(), text));
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00067890_001_05-Jan-2015.nrdive"))));
    TNewDiveUpload dive;
    dive.DiveNumber = 2;
    dive.FileName = QStringLiteral("00012345_002_x");
    {
        TestFiles::UnreadableFile unreadable(SerialMap::filePath());
        // Each change reports success through its return value. ApplyDefaultAliases returns
        // nothing, so for it success is read as an empty error text.
        const std::function<bool(QString *)> changes[] = {
            [](QString *e) { return SerialMap::RegisterDeviceSerial(QStringLiteral("00099999"), e); },
            [](QString *e) { return SerialMap::RebuildSerialMap(QString(), e); },
            [](QString *e) {
                return AliasScheme::SetAlias(SerialMap::filePath(), QStringLiteral("00012345_001_x"),
                                             QStringLiteral("Wreck"), e);
            },
            [](QString *e) {
                return AliasScheme::SetAlias(SerialMap::filePath(), QStringLiteral("00012345_001_x"),
                                             QString(), e);
            },
            [&](QString *e) {
                AliasScheme::Scheme scheme;
                scheme.kind = AliasScheme::akDiveNumber;
                AliasScheme::ApplyDefaultAliases(scheme, {dive}, SerialMap::filePath(), QLocale::c(), e);
                return e->isEmpty();
            },
        };
        for (const auto &change : changes) {
            QString error;
            EXPECT_FALSE(change(&error));
            EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
        }
    }
    // Once the file is readable again its bytes are unchanged, so no change left a partial or
    // emptied map.
    EXPECT_EQ(TestFiles::read(SerialMap::filePath()), text);
}
