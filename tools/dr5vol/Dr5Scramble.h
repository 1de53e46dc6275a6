#pragma once

#include "Dr5KeySet.h"

#include <cstdint>

// What the DR5/VUR does to its data files: the descrambling steps run backwards.
namespace Dr5Scramble {

void page(std::uint8_t *bytes, int pageNumber, const Dr5KeySet &keys);
// The record's fields go in little-endian and come out as the device stores them.
void deviceRecord(std::uint8_t *bytes, const Dr5KeySet &keys);

} // namespace Dr5Scramble
