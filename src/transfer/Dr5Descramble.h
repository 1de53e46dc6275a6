#pragma once

#include "Dr5KeySet.h"

#include <cstdint>

// The DR5/VUR scrambles every flash page with its page number and the device record on its own;
// these undo it in place.
namespace Dr5Descramble {

constexpr int kPageSize = 512;
constexpr int kDeviceRecordSize = 52;

void page(std::uint8_t *bytes, int pageNumber, const Dr5KeySet &keys);
// Also turns the record's big-endian fields into little-endian ones.
void deviceRecord(std::uint8_t *bytes, const Dr5KeySet &keys);

// Shared with the volume maker, which runs the same steps backwards.
std::uint32_t byteSwap32(std::uint32_t value);
std::uint16_t byteSwap16(std::uint16_t value);
// The key word mixed into word pass r (3, 2, 1, 0) of page n.
std::uint32_t pagePassWord(int r, int pageNumber, const Dr5KeySet &keys);
// The byte pass of a page and of the device record: XOR with a key stream that does not depend on
// the bytes it changes, so it is its own inverse.
void pageBytePass(std::uint8_t *bytes, int pageNumber, const Dr5KeySet &keys);
void deviceBytePass(std::uint8_t *bytes, const Dr5KeySet &keys);
// The record's fields stored big-endian, swapped in place.
void swapDeviceFields(std::uint8_t *bytes);

std::uint32_t wordAt(const std::uint8_t *bytes, int index);
void setWordAt(std::uint8_t *bytes, int index, std::uint32_t value);

} // namespace Dr5Descramble
