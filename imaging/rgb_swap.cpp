#include "imaging/rgb_swap.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_RGB_SWAP_SSSE3 1
#endif

namespace zv {

namespace {

void swap_plain(const uint8_t* src, uint8_t* dst, int pixels)
{
    for (int x = 0; x < pixels; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

#ifdef ZV_RGB_SWAP_SSSE3
bool has_ssse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Five pixels (15 bytes) a step through one 16-byte shuffle. Each load and
// store touches one byte past the five pixels, so a step is only taken while
// a sixth pixel follows: the byte written past them is rewritten by the next
// step or by the plain tail.
__attribute__((target("ssse3"))) int swap_ssse3(const uint8_t* src, uint8_t* dst, int pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    for (; x + 6 <= pixels; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), _mm_shuffle_epi8(v, order));
    }
    return x;
}
#endif

}  // namespace

void swap_red_blue_row(const uint8_t* src, uint8_t* dst, int pixels)
{
    int done = 0;
#ifdef ZV_RGB_SWAP_SSSE3
    if (has_ssse3())
        done = swap_ssse3(src, dst, pixels);
#endif
    if (done < pixels)
        swap_plain(src + 3 * done, dst + 3 * done, pixels - done);
}

}  // namespace zv
