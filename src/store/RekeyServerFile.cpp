/*
 * Turns a server-keyed dive stream into a sealed one. RekeyServerFile draws a random nonce m,
 * derives v from the body length and the keys, and GETs the service with both. It then parses up
 * to four integers from the answer. applyServerKeys XORs the body's first 1 to 4 dwords with keys
 * derived from those integers, scrambles the body, and appends the sealed mark. The stream is
 * replaced only after a copy has unsealed, and in every case "the body" is the stream without its
 * 4-byte trailer.
 */
#include "RekeyServerFile.h"

#include "DiveStream.h"
#include "HttpClient.h"
#include "LittleEndian.h"

#include <QList>
#include <QRandomGenerator>

namespace Rekey {

std::uint32_t lengthHash(std::uint32_t n)
{
    // Bits shifted past 32 are dropped. Example: n = 100 gives 0x64000000 ^ 0x00640000 =
    // 0x64640000, plus 100, which is 0x64640064.
    return ((n << 24) ^ (n << 16)) + n;
}

std::uint32_t requestValue(std::uint32_t n, std::uint32_t m, const ImportServiceKeys &keys)
{
    // The arithmetic wraps modulo 2^32.
    const std::uint32_t v = (n * 3u + keys.addend) ^ keys.masks[5];
    return v ^ m ^ keys.masks[4];
}

QUrl requestUrl(const QUrl &service, std::uint32_t v, std::uint32_t m)
{
    QUrl url = service;
    url.setPath(QStringLiteral("/noyqvb/czbrqv/azraaan_dufuyf/"));
    url.setQuery(QStringLiteral("v=%1&m=%2&t=f").arg(v).arg(m));
    return url;
}

std::optional<std::array<std::uint32_t, 4>> parseAnswer(QByteArrayView body)
{
    std::array<std::uint32_t, 4> k{};
    const QList<QByteArray> lines = body.toByteArray().split('\n');
    // Lines past the fourth are ignored, and a missing line leaves its k at 0.
    for (size_t i = 0; i < k.size() && qsizetype(i) < lines.size(); ++i) {
        bool ok = false;
        const qlonglong value = lines[qsizetype(i)].trimmed().toLongLong(&ok);
        // Signed or unsigned 32-bit text; anything else reads as 0.
        k[i] = ok && value >= -0x80000000ll && value <= 0xFFFFFFFFll ? std::uint32_t(value) : 0u;
    }
    // A zero k3 is treated as no answer, even for streams that use fewer than four dwords.
    if (k[3] == 0)
        return std::nullopt;
    return k;
}

bool applyServerKeys(QByteArray &stream, const std::array<std::uint32_t, 4> &answer,
                     const ImportServiceKeys &keys)
{
    if (diveFileForm(stream) != DiveFileForm::ServerKeyed)
        return false;
    const auto n = std::uint32_t(stream.size() - 4);
    // The count runs from 1 to 4. Example: n = 1002 gives 1002 % 4 + 1 = 3 dwords, which use
    // answer[0..2].
    const qsizetype dwords = qsizetype(n % 4) + 1;
    // The body must be long enough to hold every dword that gets re-keyed.
    if (qsizetype(n) < 4 * dwords)
        return false;
    const std::uint32_t h = lengthHash(n);
    // first(n) drops the 4-byte trailer before the re-keying.
    QByteArray body = stream.first(n);
    for (qsizetype i = 0; i < dwords; ++i) {
        const std::uint32_t k = answer[size_t(i)] ^ keys.masks[size_t(i)] ^ h;
        LE::putU32(body, 4 * i, LE::u32(body, 4 * i) ^ k);
    }
    scrambleDiveBody(body);
    const qsizetype at = body.size();
    body.resize(at + 4);
    LE::putU32(body, at, kSealedMark);

    // Wrong keys would turn a file that can still be re-keyed into one that can never be read.
    QByteArray check = body;
    UnsealDiveStream(check);
    if (check.isEmpty())
        return false;
    // The stream is replaced only here, so any earlier false return leaves it unchanged.
    stream = std::move(body);
    return true;
}

} // namespace Rekey

bool RekeyServerFile(QByteArray &stream, HttpClient &client, const QUrl &service,
                     const ImportServiceKeys &keys)
{
    // At least 8 bytes are needed so the body without its trailer holds at least one dword.
    if (diveFileForm(stream) != DiveFileForm::ServerKeyed || stream.size() < 8)
        return false;
    const auto n = std::uint32_t(stream.size() - 4);
    // A fresh nonce goes with each request.
    const std::uint32_t m = QRandomGenerator::global()->generate();
    const std::uint32_t v = Rekey::requestValue(n, m, keys);
    client.setFollowRedirects(true);
    const HttpResult answer = client.get(Rekey::requestUrl(service, v, m));
    if (!answer.transferred || answer.status != 200)
        return false;
    const std::optional<std::array<std::uint32_t, 4>> k = Rekey::parseAnswer(answer.body);
    return k && Rekey::applyServerKeys(stream, *k, keys);
}
