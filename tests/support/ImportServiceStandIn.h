#pragma once

#include "HttpsTestServer.h"
#include "ImportServiceKeys.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>

// Plays the maker's import service on a test server: makes server-keyed dive files from payloads and
// answers the re-keying request for them (recovering the body length from v and m as the real service
// must). Requests for unknown files get 404.
class ImportServiceStandIn
{
public:
    static constexpr const char *kPath = "/noyqvb/czbrqv/azraaan_dufuyf/";

    // Registers the handler; call before server.start().
    ImportServiceStandIn(HttpsTestServer &server, const ImportServiceKeys &keys);

    // A server-keyed file holding the payload; seed picks the secrets that scramble its first dwords.
    QByteArray keyedFile(const QByteArray &payload, std::uint32_t seed);
    // The same without registering it with the service.
    static QByteArray serverKeyed(const QByteArray &payload, const std::array<std::uint32_t, 4> &secrets);

private:
    ImportServiceKeys m_keys;
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> m_secrets;
};
