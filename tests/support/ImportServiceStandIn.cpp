/*
 * Makes server-keyed files and answers the re-keying request for them. keyedFile() compresses the
 * payload, XORs its leading dwords with four secrets derived from the seed and appends a 4-byte
 * trailer. It remembers those secrets under the body length. The GET handler recovers that length
 * from the v and m parameters and returns the four secrets masked with the keys and
 * Rekey::lengthHash, one per line. It answers 404 when t is not "f" or the length is unknown.
 */
#include "ImportServiceStandIn.h"

#include "Deflate.h"
#include "LittleEndian.h"
#include "RekeyServerFile.h"

ImportServiceStandIn::ImportServiceStandIn(HttpsTestServer &server, const ImportServiceKeys &keys)
    : m_keys(keys)
{
    server.server().Get(kPath, [this](const httplib::Request &req, httplib::Response &res) {
        const auto v = std::uint32_t(std::stoul(req.get_param_value("v")));
        const auto m = std::uint32_t(std::stoul(req.get_param_value("m")));
        // 0xAAAAAAAB is the inverse of 3 modulo 2^32.
        const std::uint32_t n = (((v ^ m ^ m_keys.masks[4]) ^ m_keys.masks[5]) - m_keys.addend) * 0xAAAAAAABu;
        const auto known = m_secrets.find(n);
        if (req.get_param_value("t") != "f" || known == m_secrets.end()) {
            res.status = 404;
            return;
        }
        std::string body;
        for (size_t i = 0; i < 4; ++i)
            body += std::to_string(known->second[i] ^ m_keys.masks[i] ^ Rekey::lengthHash(n)) + "\r\n";
        res.set_content(body, "text/plain");
    });
}

QByteArray ImportServiceStandIn::serverKeyed(const QByteArray &payload,
                                             const std::array<std::uint32_t, 4> &secrets)
{
    QByteArray body = Deflate::compress(payload);
    // Scrambles body.size() % 4 + 1 dwords (one to four); for example, a 10-byte body gets three.
    for (qsizetype i = 0; i <= body.size() % 4; ++i)
        LE::putU32(body, 4 * i, LE::u32(body, 4 * i) ^ secrets[size_t(i)]);
    return body + QByteArray("\xC1\x89\xFE\x24", 4);
}

QByteArray ImportServiceStandIn::keyedFile(const QByteArray &payload, std::uint32_t seed)
{
    const std::array<std::uint32_t, 4> secrets = {seed * 7919u + 1, seed ^ 0xA5A5A5A5u, seed + 0x1234567u,
                                                  ~seed};
    const QByteArray file = serverKeyed(payload, secrets);
    // The key is the body length, the file size without the 4-byte trailer, which is the n the
    // handler recovers; a later file of the same length replaces the earlier secrets.
    m_secrets[std::uint32_t(file.size() - 4)] = secrets;
    return file;
}
