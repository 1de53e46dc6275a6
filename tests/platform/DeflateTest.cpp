#include "Deflate.h"

#include <gtest/gtest.h>

TEST(Deflate, RoundTripAndRawFormat)
{
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data.append(char(i * 7 % 251));
    const QByteArray body = Deflate::compress(data);
    ASSERT_FALSE(body.isEmpty());
    // Raw Deflate: no zlib header (0x78 ..) in front.
    EXPECT_NE(quint8(body[0]), 0x78);
    EXPECT_EQ(Deflate::decompress(body), data);
    EXPECT_EQ(Deflate::decompress(Deflate::compress(QByteArray())), QByteArray());
}

TEST(Deflate, RejectsBrokenStreams)
{
    const QByteArray body = Deflate::compress(QByteArray(5000, 'x') + QByteArray("tail of the data"));
    EXPECT_FALSE(Deflate::decompress(body.first(body.size() / 2)).has_value());
    EXPECT_FALSE(Deflate::decompress(QByteArray("\xff\xff\xff\xff garbage", 13)).has_value());
    EXPECT_FALSE(Deflate::decompress(QByteArray()).has_value());
    // A stream that would inflate past the limit is refused rather than filling memory.
    EXPECT_FALSE(Deflate::decompress(Deflate::compress(QByteArray(1 << 20, 'a')), 1 << 16).has_value());
}
