/*
 * Reads and writes length-prefixed strings at an offset in a binary record.
 */
#include "ShortString.h"

#include "LittleEndian.h"

#include <cstring>

namespace ShortString {

QByteArray read(QByteArrayView record, qsizetype offset, qsizetype capacity)
{
    // The length is capped at the field's capacity.
    const qsizetype length = qMin<qsizetype>(LE::u8(record, offset), capacity);
    return QByteArray(record.data() + offset + 1, length);
}

void write(QByteArray &record, qsizetype offset, QByteArrayView text, qsizetype maxLength)
{
    // Text of 14 bytes with maxLength 10 stores the length byte 10 and the text's first 10 bytes.
    const qsizetype length = qMin(text.size(), maxLength);
    LE::putU8(record, offset, static_cast<std::uint8_t>(length));
    if (length > 0)
        std::memcpy(record.data() + offset + 1, text.data(), size_t(length));
}

} // namespace ShortString
