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
