/*
 * Tests CheckListPage's character cleaning, width fitting, 528-byte page layout, entry limit, and
 * saving and loading of the text file. Pages are read back through a helper that decodes
 * little-endian 16-bit characters in 40-byte entries after an 8-byte head. The file test runs
 * inside a TestHome and sets an AtomicFile read fault, clearing it again right after the failing
 * load.
 */
#include "CheckListPage.h"

#include "AtomicFile.h"
#include "TestHome.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Every character 5 pixels wide: 24 of them fit the 120 pixels.
int fiveEach(const QString &line)
{
    // 30 characters measure 150 pixels; the width cut keeps 24, which measure 120.
    return int(line.size()) * 5;
}

QString entry(const QByteArray &page, int i)
{
    QString text;
    for (int c = 0; c < 20; ++c) {
        // Entry i starts at byte 8 + 40 * i and holds up to 20 UTF-16 units.
        const char16_t ch = qFromLittleEndian<quint16>(page.constData() + 8 + 40 * i + 2 * c);
        if (ch == 0)
            return text;
        text += QChar(ch);
    }
    // An entry with no zero in its 20 units gives a marker text, so a comparison fails visibly.
    return QStringLiteral("<no terminator>");
}

TEST(CheckListPage, CharactersTheX1CannotShowBecomeBlanks)
{
    // Each refused character becomes one space, so the length is kept.
    EXPECT_EQ(CheckListPage::cleanCharacters(QStringLiteral("Tank {valve}")), QStringLiteral("Tank  valve "));
    EXPECT_EQ(CheckListPage::cleanCharacters(QStringLiteral("Ä Å Ø ß à ä å æ è é ö ø ù ü")),
              QStringLiteral("Ä Å Ø ß à ä å æ è é ö ø ù ü"));
    EXPECT_EQ(CheckListPage::cleanCharacters(QStringLiteral("a|b~c\td\u00F1")), QStringLiteral("a b c d "));
    // Only the low byte counts: U+0141 has the low byte of "A".
    EXPECT_EQ(CheckListPage::cleanCharacters(QStringLiteral("\u0141")), QStringLiteral("\u0141"));
}

TEST(CheckListPage, WidthCutThenNineteenCharactersInThePage)
{
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCD");
    const QString fitted = CheckListPage::fitWidth(thirty, fiveEach);
    EXPECT_EQ(fitted, thirty.left(24));
    // The page keeps 19 of the 24 fitted characters, leaving the 20th unit for the terminator.
    const CheckListPage::Page page = CheckListPage::build({fitted});
    ASSERT_EQ(page.bytes.size(), 528);
    EXPECT_EQ(qFromLittleEndian<quint32>(page.bytes.constData()), 0xB15A26FEu);
    EXPECT_EQ(entry(page.bytes, 0), thirty.left(19));
    // After the terminator the entry stays erased.
    EXPECT_EQ(page.bytes.mid(8 + 40, 40), QByteArray(40, char(0xFF)));
    EXPECT_EQ(page.bytes.mid(4, 4), QByteArray(4, char(0xFF)));
}

TEST(CheckListPage, EmptyLinesTakeNoEntry)
{
    const CheckListPage::Page page =
        CheckListPage::build({QStringLiteral("Mask"), QString(), QString(), QStringLiteral("Fins")});
    // The two empty lines are skipped, so "Fins" becomes entry 1 and everything from byte 88 on
    // stays erased.
    EXPECT_EQ(page.entries, 2);
    EXPECT_EQ(entry(page.bytes, 0), QStringLiteral("Mask"));
    EXPECT_EQ(entry(page.bytes, 1), QStringLiteral("Fins"));
    EXPECT_EQ(page.bytes.mid(8 + 80), QByteArray(528 - 88, char(0xFF)));
}

TEST(CheckListPage, EmptyListErasesAndTooManyItemsAreRefused)
{
    // Both an empty list and a list of only empty lines give a fully erased page.
    EXPECT_EQ(CheckListPage::build({}).bytes, QByteArray(528, char(0xFF)));
    EXPECT_EQ(CheckListPage::build({QString(), QString()}).bytes, QByteArray(528, char(0xFF)));

    QStringList lines;
    // 13 entries fill the page exactly: 8 + 13 * 40 = 528.
    for (int i = 1; i <= 13; ++i)
        lines << QStringLiteral("Item number %1 xyz").arg(i);
    const CheckListPage::Page full = CheckListPage::build(lines);
    ASSERT_EQ(full.bytes.size(), 528);
    EXPECT_EQ(entry(full.bytes, 12), QStringLiteral("Item number 13 xyz"));
    lines << QStringLiteral("One more");
    const CheckListPage::Page over = CheckListPage::build(lines);
    EXPECT_TRUE(over.bytes.isEmpty());
    // A refused list has empty bytes but still reports how many entries it asked for.
    EXPECT_EQ(over.entries, 14);
    EXPECT_TRUE(over.error.contains(QStringLiteral("at most 13"))) << over.error.toStdString();
}

TEST(CheckListPage, TextFileKeepsTheLinesAndAFailedReadIsAnError)
{
    TestHome home;
    QStringList lines;
    // A missing file loads as success with no lines.
    ASSERT_TRUE(CheckListPage::load(lines));
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_TRUE(CheckListPage::save({QStringLiteral("Gas on"), QString(), QStringLiteral("Weights é")}));
    QFile file(CheckListPage::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file uses CRLF line ends, writes é as the single byte 0xE9 and keeps the empty line that
    // the page would drop.
    EXPECT_EQ(file.readAll(), QByteArray("Gas on\r\n\r\nWeights \xE9\r\n"));
    ASSERT_TRUE(CheckListPage::load(lines));
    EXPECT_EQ(lines, QStringList({QStringLiteral("Gas on"), QString(), QStringLiteral("Weights é")}));

    // Only reads of the check list file fail; the fault is cleared right after the load so nothing
    // later is affected.
    AtomicFile::setReadFaultForTesting(
        [](const QString &path) { return path.endsWith(QLatin1String("CheckList.txt")); });
    QString error;
    EXPECT_FALSE(CheckListPage::load(lines, &error));
    AtomicFile::setReadFaultForTesting({});
    EXPECT_TRUE(error.contains(QStringLiteral("CheckList.txt"))) << error.toStdString();
}

} // namespace
