#pragma once

// Byte images compared sixteen bytes at a time: what the cycle keeps from some settings is checked
// against a copy of their bytes in every pass.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The N bytes at `now` equal the N bytes of `image`, which is aligned to 16; N whole words.
template<size_t N> [[gnu::always_inline]] inline bool sameBytes(const void* now, const void* image)
{
    static_assert(N % sizeof(uint64_t) == 0, "whole words");
    const unsigned char* a = static_cast<const unsigned char*>(now);
    const unsigned char* b = static_cast<const unsigned char*>(image);
#if defined(__SSE2__)
    // The pairs of words byte for byte equal, then the odd last word; one test at the end.
    __m128i equal = _mm_set1_epi8(-1);
#pragma GCC unroll 8
    for (size_t i = 0; i + 16 <= N; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        equal = _mm_and_si128(equal,
                              _mm_cmpeq_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(b + i))));
    }
    uint64_t diff = 0;
    if (N % 16) {
        uint64_t x, y;
        std::memcpy(&x, a + N - sizeof x, sizeof x);
        std::memcpy(&y, b + N - sizeof y, sizeof y);
        diff = x ^ y;
    }
    return _mm_movemask_epi8(equal) == 0xffff && diff == 0;
#else
    return std::memcmp(a, b, N) == 0;
#endif
}
