#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// The dive file container. A file is sealed (raw Deflate body, first dwords scrambled, trailer
// B5 AE E7 61), server-keyed (legacy import, trailer C1 89 FE 24, readable only after re-keying) or
// plain (the payload itself).

constexpr std::uint32_t kSealedMark = 0x61E7AEB5;
constexpr std::uint32_t kServerKeyedMark = 0x24FE89C1;

// The most a sealed body may inflate to. A real dive's log is a few MiB at most (a 10-hour dive at
// 0.25 s is about 3 MiB of X1 samples); a body that would inflate further counts as one that does not
// inflate, so that a crafted file of a few KB cannot claim gigabytes.
constexpr qsizetype kMaxDivePayload = 32 * 1024 * 1024;

enum class DiveFileForm { Plain, Sealed, ServerKeyed };

DiveFileForm diveFileForm(QByteArrayView stream);

// The four key words scrambling a body of length bodyLength (trailer excluded).
std::array<std::uint32_t, 4> diveStreamKeyWords(std::uint32_t bodyLength);

// XORs the dwords the key words cover; the same call scrambles and unscrambles.
void scrambleDiveBody(QByteArray &body);

// Seals a payload in place; a stream already ending with either mark is left as it is. False, the
// stream left unchanged, when the payload could not be compressed: nothing may be written then.
bool SealDiveStream(QByteArray &stream);

// Turns a sealed stream back into its payload in place. True only for a server-keyed stream, which
// is left unchanged; a plain stream is left unchanged; a sealed body that does not inflate (or would
// inflate beyond kMaxDivePayload) leaves the stream empty.
bool UnsealDiveStream(QByteArray &stream);
