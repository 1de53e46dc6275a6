/*
 * Undoes the DR5/VUR scrambling in place. A flash page is read as 128 little-endian words and goes
 * through four word passes, r from 3 down to 0. These passes alternately chain neighbours forward
 * or backward and fold a key word mixed with the page number into one end, and a byte XOR pass
 * follows. The 52-byte device record gets two rounds of both chains with fixed device keys, then a
 * byte pass keyed by its last word, then a swap of its big-endian fields.
 */
#include "Dr5Descramble.h"

#include <QtEndian>

#include <cstring>

namespace Dr5Descramble {

std::uint32_t byteSwap32(std::uint32_t value)
{
    return qbswap(value);
}

std::uint16_t byteSwap16(std::uint16_t value)
{
    return qbswap(value);
}

std::uint32_t wordAt(const std::uint8_t *bytes, int index)
{
    return qFromLittleEndian<std::uint32_t>(bytes + 4 * index);
}

void setWordAt(std::uint8_t *bytes, int index, std::uint32_t value)
{
    qToLittleEndian(value, bytes + 4 * index);
}

std::uint32_t pagePassWord(int r, int pageNumber, const Dr5KeySet &keys)
{
    const std::uint16_t n = std::uint16_t(pageNumber);
    // Passes 0 and 1 mix in the page number as it is, and passes 2 and 3 with its bytes swapped;
    // e.g. page 1 gives t = 0x0001 or 0x0100.
    const std::uint32_t t = r <= 1 ? n : byteSwap16(n);
    const std::uint32_t k = keys.pageKeys[size_t(r)];
    // Odd passes XOR the number into the key's high half and even passes into its low half; the
    // other half is kept.
    if (r % 2 == 1)
        return (k & 0xFFFFu) | ((((k >> 16) ^ t) & 0xFFFFu) << 16);
    return (k & 0xFFFF0000u) | (((k & 0xFFFFu) ^ t) & 0xFFFFu);
}

void pageBytePass(std::uint8_t *bytes, int pageNumber, const Dr5KeySet &keys)
{
    const std::uint32_t n = std::uint32_t(pageNumber);
    // For page 0 the start is 197 * 128 = 25216, and at i = 0 nothing is added, so the first byte
    // uses pageTable[25216 % 512] = pageTable[128].
    std::uint32_t s = (n + 197u) * 128u;
    for (std::uint32_t i = 0; i < kPageSize; ++i) {
        s += (i * i) / 3u + n;
        bytes[i] ^= keys.pageTable[s % 512u];
    }
}

void page(std::uint8_t *bytes, int pageNumber, const Dr5KeySet &keys)
{
    constexpr int kWords = kPageSize / 4;
    std::uint32_t w[kWords];
    for (int i = 0; i < kWords; ++i)
        w[i] = wordAt(bytes, i);
    for (int r = 3; r >= 0; --r) {
        const std::uint32_t f = byteSwap32(pagePassWord(r, pageNumber, keys));
        if (r % 2 == 1) {
            // Works upward, so each word is XORed with the next word's value before that word
            // changes.
            for (int i = 0; i < kWords - 1; ++i)
                w[i] ^= w[i + 1];
            w[kWords - 1] ^= f;
        } else {
            // Works from the top down, so each word is XORed with its predecessor's value before
            // that one changes.
            for (int i = kWords - 1; i >= 1; --i)
                w[i] ^= w[i - 1];
            w[0] ^= f;
        }
    }
    for (int i = 0; i < kWords; ++i)
        setWordAt(bytes, i, w[i]);
    pageBytePass(bytes, pageNumber, keys);
}

void deviceBytePass(std::uint8_t *bytes, const Dr5KeySet &keys)
{
    // Word 12 is the record's last four bytes, and the loop changes only the first 48, so the key
    // offset is read intact.
    const std::uint32_t last = byteSwap32(wordAt(bytes, 12));
    for (std::uint32_t i = 0; i < 48; ++i)
        bytes[i] ^= keys.deviceTable[(last + 5u * i) % 512u];
}

void swapDeviceFields(std::uint8_t *bytes)
{
    for (const int at : {0, 4, 20})
        qToLittleEndian(qFromBigEndian<std::uint32_t>(bytes + at), bytes + at);
    for (const int at : {24, 26, 28, 30, 32, 34})
        qToLittleEndian(qFromBigEndian<std::uint16_t>(bytes + at), bytes + at);
}

void deviceRecord(std::uint8_t *bytes, const Dr5KeySet &keys)
{
    constexpr int kWords = kDeviceRecordSize / 4;
    std::uint32_t w[kWords];
    for (int i = 0; i < kWords; ++i)
        w[i] = wordAt(bytes, i);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kWords - 1; ++i)
            w[i] ^= w[i + 1];
        w[kWords - 1] ^= byteSwap32(keys.deviceKeys[round == 0 ? 3 : 1]);
        for (int i = kWords - 1; i >= 1; --i)
            w[i] ^= w[i - 1];
        w[0] ^= byteSwap32(keys.deviceKeys[round == 0 ? 2 : 0]);
    }
    for (int i = 0; i < kWords; ++i)
        setWordAt(bytes, i, w[i]);
    deviceBytePass(bytes, keys);
    swapDeviceFields(bytes);
}

} // namespace Dr5Descramble
