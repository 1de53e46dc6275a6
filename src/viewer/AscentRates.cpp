#include "AscentRates.h"

#include "FloatThird.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

double rateOf(const float *depth, int r)
{
    return 3 * (depth[0] - thirdOf(depth[-3 * r] + depth[-2 * r] + depth[-r]));
}

} // namespace

void ascentRates(const float *depths, std::size_t count, int r, double *rates)
{
    const float *depth = depths + 3 * r;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four samples at a time, with the same operations on each as rateOf: every sample of every paint
    // of a long dive has a rate.
    const __m128d head = _mm_set1_pd(FloatThird::kHead), tail = _mm_set1_pd(FloatThird::kTail);
    const __m128d three = _mm_set1_pd(3);
    const auto rateOfPair = [&](__m128 now, __m128 sum) {
        const __m128d wide = _mm_cvtps_pd(sum);
        const __m128d third = _mm_add_pd(_mm_mul_pd(wide, head), _mm_mul_pd(wide, tail));
        return _mm_mul_pd(three, _mm_sub_pd(_mm_cvtps_pd(now), third));
    };
    for (; i + 4 <= count; i += 4) {
        const float *d = depth + i;
        const __m128 sum =
            _mm_add_ps(_mm_add_ps(_mm_loadu_ps(d - 3 * r), _mm_loadu_ps(d - 2 * r)), _mm_loadu_ps(d - r));
        const __m128 now = _mm_loadu_ps(d);
        _mm_storeu_pd(rates + i, rateOfPair(now, sum));
        _mm_storeu_pd(rates + i + 2, rateOfPair(_mm_movehl_ps(now, now), _mm_movehl_ps(sum, sum)));
    }
#endif
    for (; i < count; ++i)
        rates[i] = rateOf(depth + i, r);
}
