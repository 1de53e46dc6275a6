/*
 * Turns plain DR5/VUR page and device-record bytes into their stored form by undoing, in reverse
 * order, passes built from the helpers of Dr5Descramble. A page gets its byte pass first and then
 * the word passes of rounds 0 to 3, odd rounds undoing an upward XOR chain and even ones a
 * downward chain. The device record is byte-swapped, byte-passed and then unchained with device
 * keys 0 to 3 in turn.
 */
#include "Dr5Scramble.h"

#include "Dr5Descramble.h"

namespace Dr5Scramble {

using namespace Dr5Descramble;

namespace {

// Undoes "W[i] ^= W[i+1] upwards, then the last word ^= key".
void undoUpwardPass(std::uint32_t *w, int count, std::uint32_t key)
{
    // The key went into the last word last, so it comes out first; walking down, each w[i + 1] is
    // already restored when w[i] uses it.
    w[count - 1] ^= key;
    for (int i = count - 2; i >= 0; --i)
        w[i] ^= w[i + 1];
}

// Undoes "W[i] ^= W[i-1] downwards, then the first word ^= key".
void undoDownwardPass(std::uint32_t *w, int count, std::uint32_t key)
{
    w[0] ^= key;
    for (int i = 1; i < count; ++i)
        w[i] ^= w[i - 1];
}

} // namespace

void page(std::uint8_t *bytes, int pageNumber, const Dr5KeySet &keys)
{
    constexpr int kWords = kPageSize / 4;
    pageBytePass(bytes, pageNumber, keys);
    std::uint32_t w[kWords];
    for (int i = 0; i < kWords; ++i)
        w[i] = wordAt(bytes, i);
    for (int r = 0; r <= 3; ++r) {
        const std::uint32_t f = byteSwap32(pagePassWord(r, pageNumber, keys));
        if (r % 2 == 1)
            undoUpwardPass(w, kWords, f);
        else
            undoDownwardPass(w, kWords, f);
    }
    for (int i = 0; i < kWords; ++i)
        setWordAt(bytes, i, w[i]);
}

void deviceRecord(std::uint8_t *bytes, const Dr5KeySet &keys)
{
    constexpr int kWords = kDeviceRecordSize / 4;
    swapDeviceFields(bytes);
    deviceBytePass(bytes, keys);
    std::uint32_t w[kWords];
    for (int i = 0; i < kWords; ++i)
        w[i] = wordAt(bytes, i);
    undoDownwardPass(w, kWords, byteSwap32(keys.deviceKeys[0]));
    undoUpwardPass(w, kWords, byteSwap32(keys.deviceKeys[1]));
    undoDownwardPass(w, kWords, byteSwap32(keys.deviceKeys[2]));
    undoUpwardPass(w, kWords, byteSwap32(keys.deviceKeys[3]));
    for (int i = 0; i < kWords; ++i)
        setWordAt(bytes, i, w[i]);
}

} // namespace Dr5Scramble
