#pragma once

#include "FixedDecimal.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <charconv>
#include <cstring>

// Builds a file's bytes from many short pieces through a raw cursor: an export appends tens of
// millions of them, and QByteArray::append costs more than most of those pieces.
class ByteWriter
{
public:
    explicit ByteWriter(qsizetype capacity = 256) { grow(capacity); }

    void append(char c)
    {
        *room(1) = c;
        ++m_at;
    }
    void append(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return; // its data may be null, which memcpy must not see
        std::memcpy(room(bytes.size()), bytes.data(), std::size_t(bytes.size()));
        m_at += bytes.size();
    }
    void append(qsizetype count, char c)
    {
        if (count <= 0)
            return;
        std::memset(room(count), c, std::size_t(count));
        m_at += count;
    }
    // Fixed decimals with "." and "-".
    void fixed(double value, int decimals)
    {
        m_at = FixedDecimal::write(room(FixedDecimal::kMaxChars), value, decimals);
    }
    void integer(qint64 value) { m_at = std::to_chars(room(24), m_end, value).ptr; }

    qsizetype size() const { return m_at - m_bytes.data(); }
    QByteArrayView view() const { return QByteArrayView(m_bytes.data(), size()); }
    // The bytes written; the writer is empty afterwards.
    QByteArray take()
    {
        m_bytes.truncate(size());
        QByteArray bytes = std::move(m_bytes);
        m_bytes = QByteArray();
        m_at = m_end = nullptr;
        return bytes;
    }

private:
    char *room(qsizetype count)
    {
        if (m_end - m_at < count)
            grow(count);
        return m_at;
    }
    void grow(qsizetype count)
    {
        const qsizetype used = m_at ? size() : 0;
        m_bytes.resize(std::max(2 * m_bytes.size(), used + count));
        m_at = m_bytes.data() + used;
        m_end = m_bytes.data() + m_bytes.size();
    }

    QByteArray m_bytes; // its size is the capacity; the bytes written end at m_at
    char *m_at = nullptr;
    char *m_end = nullptr;
};
