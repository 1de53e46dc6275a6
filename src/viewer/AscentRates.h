#pragma once

#include <cstddef>

// The ascent rate of each of count samples: three times the difference between its depth and the mean
// of the depths r, 2r and 3r samples before it, the sum of those three taken in float. depths holds the
// 3r samples before the first and then the count samples; rates gets one rate for each of them.
void ascentRates(const float *depths, std::size_t count, int r, double *rates);
