#pragma once

#include <QByteArray>

#include <optional>

// Raw Deflate streams (RFC 1951: no zlib or gzip wrapper), the body of every sealed dive file.
namespace Deflate {

// Empty when the compressor fails.
QByteArray compress(QByteArrayView data);
// nullopt when the data is not one complete Deflate stream or would inflate beyond maxSize.
std::optional<QByteArray> decompress(QByteArrayView data, qsizetype maxSize = 512 * 1024 * 1024);

// Test hook: while set, compress fails as it would when the compressor cannot start.
void failCompressionForTesting(bool fail);

} // namespace Deflate
