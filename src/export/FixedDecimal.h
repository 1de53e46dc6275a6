#pragma once

// Numbers in fixed notation with a given count of decimals, with "." and "-", rounded from the exact
// binary value as the program's locale formatting rounds on screen and in every other text: a value
// exactly half way (23.25 to one decimal) goes away from zero ("23.3"). Otherwise the same text as
// std::to_chars(first, last, value, std::chars_format::fixed, decimals), several times faster for the
// short values a dive holds: an export writes tens of millions of them.
namespace FixedDecimal {

// Room for any double in fixed notation with up to 17 decimals.
constexpr int kMaxChars = 400;

// Writes value at out, which has room for kMaxChars; returns the end of what was written.
char *write(char *out, double value, int decimals);

} // namespace FixedDecimal
