/*
 * Converts a bookmark to and from its fixed 68-byte record. Two little-endian 32-bit integers sit
 * at offsets 0 and 4, the comment at 8 and the file name at 33, with text converted to and from
 * the ANSI code page.
 */
#include "BookMark.h"

#include "Ansi.h"
#include "LittleEndian.h"
#include "ShortString.h"

namespace {
constexpr qsizetype kCommentCapacity = 24;
constexpr qsizetype kFileNameCapacity = 34;
} // namespace

QByteArray TBookMark::encode() const
{
    // The record starts zero-filled, so bytes the strings leave unused stay zero.
    QByteArray b(kSize, '\0');
    LE::putI32(b, 0, Location);
    LE::putI32(b, 4, DiveTime);
    ShortString::write(b, 8, Ansi::toAnsi(Comment), kCommentMaxLength);
    ShortString::write(b, 33, Ansi::toAnsi(FileName), kFileNameMaxLength);
    return b;
}

TBookMark TBookMark::decode(QByteArrayView b)
{
    // Checked in debug builds only.
    Q_ASSERT(b.size() >= kSize);
    TBookMark m;
    m.Location = LE::i32(b, 0);
    m.DiveTime = LE::i32(b, 4);
    m.Comment = Ansi::fromAnsi(ShortString::read(b, 8, kCommentCapacity));
    m.FileName = Ansi::fromAnsi(ShortString::read(b, 33, kFileNameCapacity));
    return m;
}
