/*
 * Checks IniFile, which reads and writes sectioned key=value text files. Reads of a missing file
 * give empty results or the caller's default and do not create the file. Section and key names
 * match regardless of case, while file order and stored spelling are kept. A write by one object
 * keeps what another object wrote to the same path, and text goes to disk as Windows-1252 with
 * CRLF line ends. A file that cannot be read is never rewritten, and NUL bytes are dropped rather
 * than hiding the text after them.
 */
#include "IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

TEST(IniFile, MissingFileReadsEmpty)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_TRUE(ini.sectionValues(QStringLiteral("A")).isEmpty());
    // The default passed to readString comes back unchanged when neither section nor key exists.
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
              QStringLiteral("def"));
    // Only reads were made, so the file must still not exist.
    EXPECT_FALSE(QFile::exists(ini.path()));
}

TEST(IniFile, KeepsFileOrderAndIgnoresCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.ini"));
    // CRLF line ends as on Windows; the value of q holds a second equals sign, which must stay
    // part of the value because only the first one splits key from value.
    ASSERT_TRUE(TestFiles::write(path, "[Zeta]\r\nz=1\r\nb=2\r\na=3\r\n[alpha]\r\nq=x=y\r\n"));
    IniFile ini(path);
    // Section names come back spelled as in the file and in file order, not sorted.
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Zeta"), QStringLiteral("alpha")}));
    EXPECT_EQ(ini.keys(QStringLiteral("zeta")),
              QStringList({QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("a")}));
    // sectionValues gives whole key=value lines, so q=x=y shows the full value.
    EXPECT_EQ(ini.sectionValues(QStringLiteral("ALPHA")), QStringList({QStringLiteral("q=x=y")}));
    EXPECT_EQ(ini.readString(QStringLiteral("ZETA"), QStringLiteral("B")), QStringLiteral("2"));

    // c is a new key, so it is appended at the end of its section.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Zeta"), QStringLiteral("c"), QStringLiteral("4")));
    // Z matches the existing z, so the value is replaced in place and the key keeps its stored
    // spelling, as z=9 first in the reread shows.
    ASSERT_TRUE(ini.writeString(QStringLiteral("zeta"), QStringLiteral("Z"), QStringLiteral("9")));
    const IniFile reread(path);
    EXPECT_EQ(reread.sectionValues(QStringLiteral("Zeta")),
              QStringList({QStringLiteral("z=9"), QStringLiteral("b=2"), QStringLiteral("a=3"),
                           QStringLiteral("c=4")}));
    // The appended entry gets the same CRLF line ends as the rest of the file.
    EXPECT_TRUE(TestFiles::read(path).contains("a=3\r\nc=4\r\n"));
}

TEST(IniFile, WritesSeeChangesMadeByOthersAndDelete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    // Both objects are made before any file exists.
    IniFile first(path);
    IniFile second(path);
    ASSERT_TRUE(first.writeString(QStringLiteral("S"), QStringLiteral("one"), QStringLiteral("1")));
    // The second object was made before the first wrote; its write must not lose "one".
    ASSERT_TRUE(second.writeString(QStringLiteral("S"), QStringLiteral("two"), QStringLiteral("2")));
    // A fresh object sees both keys in the order they were written.
    EXPECT_EQ(IniFile(path).keys(QStringLiteral("S")),
              QStringList({QStringLiteral("one"), QStringLiteral("two")}));

    // second never wrote "one" itself, so it can only find the key by reading the file.
    ASSERT_TRUE(second.deleteKey(QStringLiteral("S"), QStringLiteral("one")));
    EXPECT_FALSE(IniFile(path).valueExists(QStringLiteral("S"), QStringLiteral("one")));
    ASSERT_TRUE(second.eraseSection(QStringLiteral("S")));
    EXPECT_FALSE(IniFile(path).sectionExists(QStringLiteral("S")));
}

TEST(IniFile, TextIsWindows1252)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    IniFile ini(path);
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QString::fromUtf8("Tauchgang Müritz €")));
    // In Windows-1252 the u with umlaut is byte 0xFC and the euro sign is byte 0x80; the file must
    // hold these single bytes, not UTF-8.
    EXPECT_TRUE(TestFiles::read(path).contains("k=Tauchgang M\xFCritz \x80"));
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("A"), QStringLiteral("k")),
              QString::fromUtf8("Tauchgang Müritz €"));
}

TEST(IniFile, AFileThatCannotBeReadIsNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.ini"));
    const QByteArray text = "[S]\r\nkeep=1\r\n";
    ASSERT_TRUE(TestFiles::write(path, text));
    IniFile ini(path);
    ASSERT_TRUE(ini.readable());
    {
        // While this guard lives the file cannot be opened for reading; every check inside the
        // block relies on that.
        TestFiles::UnreadableFile unreadable(path);
        // Each of these four changes would rewrite the file, so each must be refused.
        const std::function<bool(IniFile &)> changes[] = {
            [](IniFile &i) {
                return i.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
            },
            [](IniFile &i) {
                return i.writeEntries({{QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("v")}});
            },
            [](IniFile &i) { return i.deleteKey(QStringLiteral("S"), QStringLiteral("keep")); },
            [](IniFile &i) { return i.eraseSection(QStringLiteral("S")); },
        };
        for (const auto &change : changes) {
            // A refused change also marks the object unreadable and leaves an error naming the
            // cause.
            EXPECT_FALSE(change(ini));
            EXPECT_FALSE(ini.readable());
            EXPECT_TRUE(ini.errorString().contains(QStringLiteral("cannot be read")))
                << ini.errorString().toStdString();
        }
        // A new object on the same path reports the same state.
        EXPECT_FALSE(IniFile(path).readable());
    }
    // Once the guard is gone the bytes are exactly as written, so no refused change touched the
    // file.
    EXPECT_EQ(TestFiles::read(path), text);

    // A folder in place of the file is the same.
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A directory at the path counts as unreadable too, and the error mentions the folder.
    IniFile other(folder);
    EXPECT_FALSE(other.readable());
    EXPECT_FALSE(other.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_TRUE(other.errorString().contains(QStringLiteral("folder")));
    // The refused write must not have replaced the directory.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(IniFile, EntriesOfSeveralSectionsInOneWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.ini"));
    IniFile ini(path);
    // Section a matches A regardless of case, so z joins section A instead of starting a third
    // section.
    ASSERT_TRUE(ini.writeEntries({{QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")},
                                  {QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("2")},
                                  {QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3")}}));
    // Exact bytes: z=3 sits under [A], and two blank lines end section A before [B].
    EXPECT_EQ(TestFiles::read(path), QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n\r\n[B]\r\ny=2\r\n"));
}

// A NUL byte (a crash can leave a block of them) hides nothing after it, and a write keeps every entry.
TEST(IniFile, NulBytesHideNothingAndAWriteKeepsEverything)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sn_map.ini"));
    ASSERT_TRUE(TestFiles::write(
        path, QByteArray("[Aliases]\r\na=1\r\n\0\0\0\0b=2\r\nc=x\0y\r\n[Devices]\r\nd=4\r\n", 48)));
    IniFile ini(path);
    // The four NULs before b vanish and c=x NUL y reads as c=xy, so nothing after a NUL is lost.
    EXPECT_EQ(ini.sectionValues(QStringLiteral("Aliases")),
              QStringList({QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=xy")}));
    // The write rewrites the file, so it must keep every entry read, including those after the
    // NULs and the other section.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Aliases"), QStringLiteral("e"), QStringLiteral("5")));
    const IniFile reread(path);
    EXPECT_EQ(reread.sectionValues(QStringLiteral("Aliases")),
              QStringList({QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=xy"),
                           QStringLiteral("e=5")}));
    EXPECT_EQ(reread.readString(QStringLiteral("Devices"), QStringLiteral("d")), QStringLiteral("4"));
}
