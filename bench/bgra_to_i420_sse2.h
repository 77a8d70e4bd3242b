// The hand-written BGRA -> 4:2:0 conversion the H.264 path used before its
// luma went through libyuv, kept as image_encode_bench's baseline ("Ours"): B, G,
// R, A rows to BT.601 limited range in 8-bit fixed point (the coefficients
// scaled by 256), chroma rounded from the sums of each 2 x 2 square. Eight
// pixels at a time with SSE2 where the compiler offers it, the same
// arithmetic one pixel at a time for the rest (the channel's scalar steps):
// both give the same bytes, and the channel's conversion gives them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vrxclientsdk/VRXClient/imagechannel/codecs/BgraToI420.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bgra_to_i420_sse2 {

using bgra_to_i420::detail::Luma;

// Columns [from, width) of one row of luma.
inline void LumaRow(const uint8_t* s, int from, int width, uint8_t* y) {
    for (int x = from; x < width; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * 4;
        y[x] = Luma(p[0], p[1], p[2]);
    }
}

#if defined(__SSE2__)
// Adds the 32-bit lanes pairwise: [a0+a1, a2+a3, b0+b1, b2+b3].
inline __m128i PairSums(__m128i a, __m128i b) {
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

// Luma of eight pixels as eight 16-bit lanes.
inline __m128i Luma8(const uint8_t* s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_setr_epi16(25, 129, 66, 0, 25, 129, 66, 0);
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i round = _mm_set1_epi32(128);
    const __m128i y0 = PairSums(_mm_madd_epi16(_mm_unpacklo_epi8(p0, zero), k),
                                _mm_madd_epi16(_mm_unpackhi_epi8(p0, zero), k));
    const __m128i y1 = PairSums(_mm_madd_epi16(_mm_unpacklo_epi8(p1, zero), k),
                                _mm_madd_epi16(_mm_unpackhi_epi8(p1, zero), k));
    const __m128i a = _mm_srai_epi32(_mm_add_epi32(y0, round), 8);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(y1, round), 8);
    return _mm_add_epi16(_mm_packs_epi32(a, b), _mm_set1_epi16(16));
}

// B, G, R, X sums of the 2 x 2 squares of four pixels of two rows: two
// squares as eight 16-bit lanes.
inline __m128i SquareSums(const uint8_t* s0, const uint8_t* s1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                              _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
}

// One chroma plane's four values from the sums of four squares.
inline __m128i Chroma4(__m128i sums01, __m128i sums23, __m128i k) {
    const __m128i c = PairSums(_mm_madd_epi16(sums01, k), _mm_madd_epi16(sums23, k));
    return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(c, _mm_set1_epi32(512)), 10),
                         _mm_set1_epi32(128));
}
#endif

// Rows `srcStride` bytes apart (a rectangle of a larger frame); width and
// height even, so that every 2 x 2 square lies inside. A rectangle at even
// coordinates of a frame gives the same bytes as the frame's conversion
// gives there.
inline void ConvertStrided(const uint8_t* src, size_t srcStride, int width, int height,
                           uint8_t* yPlane, int yStride, uint8_t* uPlane, int uStride,
                           uint8_t* vPlane, int vStride) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* out = yPlane + static_cast<ptrdiff_t>(y) * yStride;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= width; x += 8) {
            const __m128i l = Luma8(s + static_cast<size_t>(x) * 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(l, l));
        }
#endif
        LumaRow(s, x, width, out);
    }
    for (int y = 0; y < height / 2; ++y) {
        const uint8_t* s0 = src + static_cast<size_t>(2 * y) * srcStride;
        const uint8_t* s1 = s0 + srcStride;
        uint8_t* u = uPlane + static_cast<ptrdiff_t>(y) * uStride;
        uint8_t* v = vPlane + static_cast<ptrdiff_t>(y) * vStride;
        int x = 0;
#if defined(__SSE2__)
        const __m128i ku = _mm_setr_epi16(112, -74, -38, 0, 112, -74, -38, 0);
        const __m128i kv = _mm_setr_epi16(-18, -94, 112, 0, -18, -94, 112, 0);
        for (; x + 4 <= width / 2; x += 4) {
            const size_t at = static_cast<size_t>(x) * 8;
            const __m128i sums01 = SquareSums(s0 + at, s1 + at);
            const __m128i sums23 = SquareSums(s0 + at + 16, s1 + at + 16);
            const __m128i cu = Chroma4(sums01, sums23, ku);
            const __m128i cv = Chroma4(sums01, sums23, kv);
            // Both planes' four values, 32-bit lanes down to bytes.
            alignas(16) uint8_t packed[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(packed),
                            _mm_packus_epi16(_mm_packs_epi32(cu, cv), _mm_setzero_si128()));
            std::memcpy(u + x, packed, 4);
            std::memcpy(v + x, packed + 4, 4);
        }
#endif
        bgra_to_i420::detail::ChromaSquares(s0, s1, x, width / 2, u, v);
    }
}

// Packed rows (width * 4 bytes each).
inline void Convert(const uint8_t* src, int width, int height, uint8_t* yPlane, int yStride,
                    uint8_t* uPlane, int uStride, uint8_t* vPlane, int vStride) {
    ConvertStrided(src, static_cast<size_t>(width) * 4, width, height, yPlane, yStride, uPlane,
                   uStride, vPlane, vStride);
}

}  // namespace bgra_to_i420_sse2
