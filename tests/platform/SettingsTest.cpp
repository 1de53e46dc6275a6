/*
 * Checks Settings, a key-value store kept in a file whose path lies under the TestHome folder.
 * Opening for reading gives no object while nothing is stored, and values of each type written
 * through openForWriting read back the same. Writing back the values the file already holds leaves
 * it untouched.
 */
#include "Settings.h"

#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(Settings, ReadersDoNotCreateTheKey)
{
    TestHome home;
    // With no file, reading gives nullopt and must not create the file.
    EXPECT_FALSE(Settings::openForReading().has_value());
    EXPECT_FALSE(QFile::exists(Settings::filePath()));
    EXPECT_TRUE(Settings::filePath().startsWith(home.path()));
}

TEST(Settings, ValuesRoundTripAndTheFileIsOwnerOnly)
{
    TestHome home;
    {
        // The block closes the writer before the file is inspected.
        Settings s = Settings::openForWriting();
        s.writeString(QStringLiteral("FormPos"), QStringLiteral("0,10,20,519,446"));
        s.writeInteger(QStringLiteral("DiveCompSelect"), 1);
        s.writeBool(QStringLiteral("NewDivesFirst"), true);
        s.writeBinary(QStringLiteral("ActiveElements"), QByteArray("\x01\x00\xff", 3));
        s.writeString(QStringLiteral("Gone"), QStringLiteral("x"));
        s.deleteValue(QStringLiteral("Gone"));
    }
    // Masking with 0x7777 keeps just the permission bits: only owner and user may read and write.
    EXPECT_EQ(QFile::permissions(Settings::filePath()) & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);

    const auto s = Settings::openForReading();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->readString(QStringLiteral("FormPos")), QStringLiteral("0,10,20,519,446"));
    EXPECT_EQ(s->readInteger(QStringLiteral("DiveCompSelect"), 2), 1);
    // A key never written yields the given default.
    EXPECT_EQ(s->readInteger(QStringLiteral("Missing"), 2), 2);
    EXPECT_TRUE(s->readBool(QStringLiteral("NewDivesFirst")));
    // SortByDate was never written, so the default true comes back.
    EXPECT_TRUE(s->readBool(QStringLiteral("SortByDate"), true));
    EXPECT_EQ(s->readBinary(QStringLiteral("ActiveElements")), QByteArray("\x01\x00\xff", 3));
    EXPECT_FALSE(s->valueExists(QStringLiteral("Gone")));
}

// Writing back what the file holds leaves it alone; one changed value rewrites it.
TEST(Settings, SameValuesLeaveTheFileAlone)
{
    TestHome home;
    const auto writeAll = [](const QString &position) {
        Settings s = Settings::openForWriting();
        s.writeString(QStringLiteral("FormPos"), position);
        s.writeInteger(QStringLiteral("DiveCompSelect"), 0);
        s.writeBool(QStringLiteral("NewDivesFirst"), false);
        s.writeBinary(QStringLiteral("ActiveElements"), QByteArray("\x01\x00", 2));
        // Deleting a key that does not exist counts as no change.
        s.deleteValue(QStringLiteral("Missing"));
    };
    writeAll(QStringLiteral("0,10,20,519,446"));
    const TestFiles::Stamp before = TestFiles::stamp(Settings::filePath());
    // An empty stamp would make the comparisons below meaningless.
    ASSERT_NE(before, TestFiles::Stamp());
    writeAll(QStringLiteral("0,10,20,519,446"));
    EXPECT_EQ(TestFiles::stamp(Settings::filePath()), before);

    // One field differs, so the file is rewritten and its stamp moves.
    writeAll(QStringLiteral("0,11,20,519,446"));
    EXPECT_NE(TestFiles::stamp(Settings::filePath()), before);
    EXPECT_EQ(Settings::openForReading()->readString(QStringLiteral("FormPos")),
              QStringLiteral("0,11,20,519,446"));
}
