#pragma once

#include <QByteArray>

// Length-prefixed 8-bit strings inside fixed-size binary records: one length byte, then the text,
// the rest of the field zero. A length byte larger than the field reads as the field's capacity.
namespace ShortString {

QByteArray read(QByteArrayView record, qsizetype offset, qsizetype capacity);
// Writes at most maxLength bytes of text (maxLength never exceeds the field's capacity).
void write(QByteArray &record, qsizetype offset, QByteArrayView text, qsizetype maxLength);

} // namespace ShortString
