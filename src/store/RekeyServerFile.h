#pragma once

#include "ImportServiceKeys.h"

#include <QByteArray>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>

class HttpClient;

// Re-keying a legacy server-keyed dive file: the maker's import service hands out the keys of the
// file's first dwords; the file is then sealed locally like every other dive file.
namespace Rekey {

// h of a file whose body (trailer excluded) is n bytes long.
std::uint32_t lengthHash(std::uint32_t n);
// The v the service is asked with, for body length n and nonce m.
std::uint32_t requestValue(std::uint32_t n, std::uint32_t m, const ImportServiceKeys &keys);
QUrl requestUrl(const QUrl &service, std::uint32_t v, std::uint32_t m);
// k0..k3 from the service's answer (one integer a line, 0 when not a number); nullopt when k3 is 0.
std::optional<std::array<std::uint32_t, 4>> parseAnswer(QByteArrayView body);
// Turns a server-keyed stream into a sealed one with the service's keys. Leaves the stream as it was
// and returns false unless the result is a sealed file that unseals.
bool applyServerKeys(QByteArray &stream, const std::array<std::uint32_t, 4> &answer,
                     const ImportServiceKeys &keys);

} // namespace Rekey

// Asks the import service for the keys and re-keys the stream in place. False (stream unchanged) when
// the stream is not server-keyed, the service does not answer 200 with keys, or the keys do not fit.
bool RekeyServerFile(QByteArray &stream, HttpClient &client, const QUrl &service,
                     const ImportServiceKeys &keys);
