/*
 * Wraps zlib for raw Deflate streams; window bits of -15 select no header or trailer. compress
 * makes one deflate call into a buffer sized by deflateBound, so Z_FINISH completes in that call.
 * decompress inflates into a buffer that doubles as needed but never grows past maxSize.
 */
#include "Deflate.h"

#include <zlib.h>

#include <atomic>

namespace {
constexpr int kRawWindowBits = -15;
constexpr qsizetype kChunk = 256 * 1024;
// Atomic, so a test may set it while other threads compress.
std::atomic<bool> compressionFails{false};
} // namespace

namespace Deflate {

QByteArray compress(QByteArrayView data)
{
    if (compressionFails)
        return {};
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    // A run that did not reach the stream end yields an empty array, the same as a failed start.
    return rc == Z_STREAM_END ? out : QByteArray();
}

std::optional<QByteArray> decompress(QByteArrayView data, qsizetype maxSize)
{
    z_stream zs{};
    if (inflateInit2(&zs, kRawWindowBits) != Z_OK)
        return std::nullopt;
    QByteArray out;
    // The buffer starts at four times the input, at least 256 KiB, and never more than maxSize.
    // For example, 1 MiB of input starts at 4 MiB.
    out.resize(qMin(maxSize, qMax<qsizetype>(kChunk, data.size() * 4)));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        // When the buffer is full it doubles, capped at maxSize. Once it is at maxSize the loop
        // stops with rc still Z_OK, which gives nullopt.
        if (qsizetype(zs.total_out) == out.size()) {
            if (out.size() >= maxSize)
                break;
            out.resize(qMin(maxSize, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data()) + zs.total_out;
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
    }
    const qsizetype produced = qsizetype(zs.total_out);
    inflateEnd(&zs);
    // Corrupt data, and input that ends before the stream does (inflate then returns Z_BUF_ERROR),
    // both end up here.
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.resize(produced);
    return out;
}

void failCompressionForTesting(bool fail)
{
    compressionFails = fail;
}

} // namespace Deflate
