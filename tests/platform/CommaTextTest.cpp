#include "CommaText.h"

#include <gtest/gtest.h>

TEST(CommaText, SplitsOnCommasAndBlanksAndHonoursQuotes)
{
    EXPECT_EQ(CommaText::split(QStringLiteral("ColorA=FFFFFF,ColorB=00FF00")),
              (QStringList{QStringLiteral("ColorA=FFFFFF"), QStringLiteral("ColorB=00FF00")}));
    EXPECT_EQ(CommaText::split(QStringLiteral("a b, c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(CommaText::split(QStringLiteral("\"a b\",\"say \"\"hi\"\"\"")),
              (QStringList{QStringLiteral("a b"), QStringLiteral("say \"hi\"")}));
    EXPECT_EQ(CommaText::split(QStringLiteral("a,,b,")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    EXPECT_TRUE(CommaText::split(QString()).isEmpty());
    // An unterminated quote takes the rest of the line rather than reading past it.
    EXPECT_EQ(CommaText::split(QStringLiteral("\"open")), (QStringList{QStringLiteral("open")}));
}

TEST(CommaText, JoinQuotesWhatSplitWouldBreak)
{
    const QStringList items{QStringLiteral("ColorA=FFFFFF"), QStringLiteral("a b"), QStringLiteral("x,y"),
                            QStringLiteral("q\"q"), QString()};
    EXPECT_EQ(CommaText::join(items), QStringLiteral("ColorA=FFFFFF,\"a b\",\"x,y\",\"q\"\"q\",\"\""));
    EXPECT_EQ(CommaText::split(CommaText::join(items)), items);
}
