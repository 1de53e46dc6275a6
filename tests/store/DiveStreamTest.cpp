/*
 * Checks SealDiveStream and UnsealDiveStream, which both work in place. Sealing turns a payload
 * into a body that inflates as raw deflate, with its first dwords XORed by key words derived from
 * the body length, and appends a four-byte mark. Helpers make reproducible payloads, derive the
 * key words and inflate with zlib directly, so the format is checked without the product code.
 * Tests cover round trips, how many dwords are scrambled per body-length remainder, streams that
 * already end in a mark, plain and garbage input, and a forced compression failure.
 */
#include "DiveStream.h"

#include "TestFiles.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

QByteArray payload(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    // Odd bytes are random, and even bytes step up every 64 positions, so bytes 0, 2, …, 62 are
    // all 0.
    QByteArray data(size, '\0');
    // Half random, half repetitive, so bodies of many lengths come out.
    for (int i = 0; i < size; ++i)
        data[i] = i % 2 ? char(rng.bounded(256)) : char(i / 64);
    return data;
}

quint32 dword(const QByteArray &b, int at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// The key words, derived here independently of the product code.
quint32 keyWord(quint32 length, int index)
{
    // Each step advances s and keeps the top 32 bits of its product with the constant. Key word i
    // takes i + 1 steps from the body length.
    quint32 s = length;
    quint64 key = 0;
    for (int i = 0; i <= index; ++i) {
        s = s * 0x33979297u + 1u;
        key = (quint64(s) * 0x7FFFFFFFull) >> 32;
    }
    return quint32(key);
}

QByteArray plainInflate(const QByteArray &body)
{
    z_stream zs{};
    // -15 reads a raw deflate stream with no zlib header.
    inflateInit2(&zs, -15);
    // A 16 MiB buffer, because a single Z_FINISH call needs all the output to fit at once.
    QByteArray out(16 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data()));
    zs.avail_in = uInt(body.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    inflateEnd(&zs);
    // On failure it returns a fixed text, which never equals a payload in these tests.
    return rc == Z_STREAM_END ? out : QByteArray("not inflated");
}

// Seals payloads of growing size until one gives a body length with the wanted remainder.
QByteArray sealedWithBodyRemainder(int remainder, QByteArray &original)
{
    for (int size = 300; size < 5000; ++size) {
        original = payload(size, quint32(size));
        QByteArray stream = original;
        SealDiveStream(stream);
        // The body length is the stream minus its 4-byte mark.
        if ((stream.size() - 4) % 4 == remainder)
            return stream;
    }
    return {};
}

} // namespace

TEST(DiveStream, SealUnsealRoundTripEndsWithTheMark)
{
    // Even the empty payload must come back sealed and ending in the mark.
    for (int size : {0, 1, 260, 4096, 300000}) {
        const QByteArray original = payload(size, 7);
        QByteArray stream = original;
        SealDiveStream(stream);
        ASSERT_GE(stream.size(), 4);
        EXPECT_EQ(stream.right(4), QByteArray("\xB5\xAE\xE7\x61"));
        EXPECT_EQ(diveFileForm(stream), DiveFileForm::Sealed);
        // UnsealDiveStream returns false here; in these tests it returns true only for the
        // key-marked stream.
        EXPECT_FALSE(UnsealDiveStream(stream));
        EXPECT_EQ(stream, original) << size;
    }
}

TEST(DiveStream, ScrambledDwordsDependOnTheBodyLength)
{
    // L mod 4 = 0 scrambles one dword, L mod 4 = 3 four; a plain zlib inflate reads the body once the
    // test has undone the scrambling itself.
    for (const auto &[remainder, scrambled] :
         {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 4}}) {
        QByteArray original;
        const QByteArray sealed = sealedWithBodyRemainder(remainder, original);
        ASSERT_FALSE(sealed.isEmpty());
        QByteArray body = sealed.first(sealed.size() - 4);
        const auto length = quint32(body.size());
        ASSERT_EQ(int(length % 4), remainder);
        // Undoing exactly remainder + 1 dwords gives a body that zlib inflates to the original.
        for (int i = 0; i < scrambled; ++i) {
            const quint32 v = dword(body, 4 * i) ^ keyWord(length, i);
            std::memcpy(body.data() + 4 * i, &v, 4);
        }
        EXPECT_EQ(plainInflate(body), original) << "remainder " << remainder;
        // One dword fewer unscrambled no longer inflates to the payload.
        QByteArray partly = sealed.first(sealed.size() - 4);
        // Leaves the last scrambled dword as it is.
        for (int i = 0; i < scrambled - 1; ++i) {
            const quint32 v = dword(partly, 4 * i) ^ keyWord(length, i);
            std::memcpy(partly.data() + 4 * i, &v, 4);
        }
        EXPECT_NE(plainInflate(partly), original);
    }
}

TEST(DiveStream, MarkedStreamsAreLeftAlone)
{
    QByteArray sealed = payload(1000, 3);
    SealDiveStream(sealed);
    // Sealing a stream that already ends in the mark changes nothing.
    QByteArray again = sealed;
    SealDiveStream(again);
    EXPECT_EQ(again, sealed);

    // Both calls leave a stream ending in the other mark as it is, and unsealing reports it with
    // true.
    const QByteArray keyed = payload(600, 4) + QByteArray("\xC1\x89\xFE\x24");
    QByteArray stream = keyed;
    SealDiveStream(stream);
    EXPECT_EQ(stream, keyed);
    EXPECT_TRUE(UnsealDiveStream(stream));
    EXPECT_EQ(stream, keyed);
}

TEST(DiveStream, PlainPayloadUnsealsToItself)
{
    for (const QByteArray &plain : {payload(700, 5), QByteArray("ab"), QByteArray()}) {
        QByteArray stream = plain;
        EXPECT_FALSE(UnsealDiveStream(stream));
        EXPECT_EQ(stream, plain);
    }
}

TEST(DiveStream, GarbageBodyUnsealsToAnEmptyStream)
{
    for (const QByteArray &garbage :
         {payload(500, 9) + QByteArray("\xB5\xAE\xE7\x61"), QByteArray("\xB5\xAE\xE7\x61"),
          QByteArray("\x01\xB5\xAE\xE7\x61", 5)}) {
        QByteArray stream = garbage;
        EXPECT_FALSE(UnsealDiveStream(stream));
        EXPECT_TRUE(stream.isEmpty());
    }
    // A sealed file cut short does not inflate either.
    QByteArray sealed = payload(5000, 11);
    SealDiveStream(sealed);
    // Keeps the mark on a body cut in half.
    QByteArray cut = sealed.first(sealed.size() / 2) + sealed.right(4);
    EXPECT_FALSE(UnsealDiveStream(cut));
    EXPECT_TRUE(cut.isEmpty());
}

TEST(DiveStream, SealingThatCannotCompressReportsItAndLeavesThePayload)
{
    const QByteArray plain = payload(900, 6);
    QByteArray stream = plain;
    {
        // Compression fails only while this object is in scope. The payload must stay untouched,
        // so the retry below seals it.
        TestFiles::CompressionFails fails;
        EXPECT_FALSE(SealDiveStream(stream));
    }
    EXPECT_EQ(stream, plain);
    EXPECT_TRUE(SealDiveStream(stream));
    EXPECT_TRUE(stream.endsWith("\xB5\xAE\xE7\x61"));
}
