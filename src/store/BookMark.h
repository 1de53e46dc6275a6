#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A comment pinned to a moment of a dive; Bookmarks.dat is a plain sequence of these 68-byte records.
struct TBookMark
{
    static constexpr qsizetype kSize = 68;
    static constexpr qsizetype kCommentMaxLength = 24;
    static constexpr qsizetype kFileNameMaxLength = 32;

    std::int32_t Location = 0; // corner of the flag, 0..3
    std::int32_t DiveTime = 0; // seconds from the start of the dive
    QString Comment;
    QString FileName; // dive file name without folder and extension

    bool operator==(const TBookMark &) const = default;

    QByteArray encode() const;
    // The bytes must hold at least kSize bytes.
    static TBookMark decode(QByteArrayView bytes);
};
