/*
 * Seals and unseals dive payloads. Sealing deflates a plain payload, XORs its first dwords with
 * keys derived from the body length and appends the sealed mark; unsealing undoes these steps in
 * reverse order. The four-byte trailer alone decides whether a stream is plain, sealed or
 * server-keyed.
 */
#include "DiveStream.h"

#include "Deflate.h"
#include "LittleEndian.h"

namespace {

std::uint32_t trailerOf(QByteArrayView stream)
{
    return stream.size() < 4 ? 0 : LE::u32(stream, stream.size() - 4);
}

void appendMark(QByteArray &stream, std::uint32_t mark)
{
    const qsizetype at = stream.size();
    stream.resize(at + 4);
    LE::putU32(stream, at, mark);
}

} // namespace

DiveFileForm diveFileForm(QByteArrayView stream)
{
    switch (trailerOf(stream)) {
    case kSealedMark:
        return DiveFileForm::Sealed;
    case kServerKeyedMark:
        return DiveFileForm::ServerKeyed;
    default:
        return DiveFileForm::Plain;
    }
}

std::array<std::uint32_t, 4> diveStreamKeyWords(std::uint32_t bodyLength)
{
    std::array<std::uint32_t, 4> keys{};
    std::uint32_t s = bodyLength;
    for (auto &key : keys) {
        s = s * 0x33979297u + 1u;
        key = static_cast<std::uint32_t>((std::uint64_t(s) * 0x7FFFFFFFull) >> 32);
    }
    return keys;
}

void scrambleDiveBody(QByteArray &body)
{
    const qsizetype length = body.size();
    if (length < 4)
        return;
    const auto keys = diveStreamKeyWords(std::uint32_t(length));
    // XOR is its own inverse, so the same call scrambles and unscrambles. Example: length 20 gives
    // last 0, so one dword. Length 10 gives last 2, but the third dword would end at byte 12, so
    // only dwords 0 and 1 are scrambled.
    const qsizetype last = (length - 4) % 4;
    // Bodies are longer than 16 bytes in practice; never touch a dword that is not all there.
    for (qsizetype i = 0; i <= last && 4 * i + 4 <= length; ++i)
        LE::putU32(body, 4 * i, LE::u32(body, 4 * i) ^ keys[size_t(i)]);
}

bool SealDiveStream(QByteArray &stream)
{
    if (diveFileForm(stream) != DiveFileForm::Plain)
        return true;
    QByteArray body = Deflate::compress(stream);
    // Even an empty payload compresses to a few bytes: nothing back means the compressor failed.
    if (body.isEmpty())
        return false;
    scrambleDiveBody(body);
    appendMark(body, kSealedMark);
    stream = std::move(body);
    return true;
}

bool UnsealDiveStream(QByteArray &stream)
{
    switch (diveFileForm(stream)) {
    case DiveFileForm::ServerKeyed:
        return true;
    case DiveFileForm::Plain:
        return false;
    case DiveFileForm::Sealed:
        break;
    }
    QByteArray body = stream.first(stream.size() - 4);
    scrambleDiveBody(body);
    // A failed or oversized decompression leaves an empty stream. The false return still only
    // means "not server-keyed".
    stream = Deflate::decompress(body, kMaxDivePayload).value_or(QByteArray());
    return false;
}
