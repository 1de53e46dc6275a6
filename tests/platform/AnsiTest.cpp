#include "Ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, EveryByteSurvivesARoundTrip)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    EXPECT_EQ(Ansi::toAnsi(Ansi::fromAnsi(all)), all);
}

TEST(Ansi, MapsTheWindowsCharacters)
{
    EXPECT_EQ(Ansi::fromAnsi("\x80\x99\xE9"), QString::fromUtf8("€™é"));
    EXPECT_EQ(Ansi::toAnsi(QString::fromUtf8("€ Ž ü")), QByteArray("\x80 \x8E \xFC"));
    EXPECT_EQ(Ansi::toAnsi(QString::fromUtf8("Ω")), QByteArray("?"));
}

TEST(Ansi, NearestCharacterRatherThanAQuestionMark)
{
    const struct
    {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"\u2212"
         "1,5",
         "-1,5"},           // the minus sign of sv, nb, fi, et, lt, sl
        {"\u200F-3", "-3"}, // a direction mark before the sign
        {"1\u202F"
         "000",
         "1\xA0"
         "000"},                              // narrow no-break space as digit group
        {"\u010Cakovec \u0151", "Cakovec o"}, // letters without their accent
        {"it\u02BCs", "it\x92s"},
        {"\u03A9 \U0001F600", "? ?"}, // nothing alike
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ansi::toAnsi(QString::fromUtf8(c.text)), c.bytes) << c.text;
}
