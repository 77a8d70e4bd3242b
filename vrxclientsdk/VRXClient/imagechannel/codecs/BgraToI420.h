// B, G, R, A rows to the three planes of 4:2:0 H.264 input: BT.601 limited
// range (Y 16..235, U and V 16..240), the matrix decoders assume when the
// stream carries no colour description, in 8-bit fixed point (the
// coefficients scaled by 256), with chroma rounded from the sums of each
// 2 x 2 square (sited at its centre).
//
// Luma comes from libyuv (whose "ARGB" is B, G, R, A in memory), which
// picks its widest vector rows at run time and gives exactly the formula's
// bytes; the last few columns of a row that its vector rows do not fill,
// and narrow rectangles such as a typed glyph, are done here with SSE2, the
// same bytes faster than libyuv's copy for a part row. Its 4:2:0 chroma does not: it averages the
// square in two rounded steps and truncates the product, so U and V come out one level low on a
// third to a half of the samples and never high, which a round trip against the screen shows as 1
// to 2 dB lost. The chroma here is the formula exactly: 16 pixels of a row pair at a time with AVX2
// where the processor has it, 8 with SSE2, one square at a time for the rest; all three give the
// same bytes. The source is walked once, in bands of rows small enough that the chroma pass finds
// them in the first-level cache after libyuv's luma pass.
//
// Every pixel's planes depend only on its own 2 x 2 square, so a rectangle at
// even coordinates of a frame, converted on its own, gives the bytes the
// frame's conversion gives there: the H.264 channel converts only what
// changed into its kept picture and relies on it.
#pragma once

#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BGRA_TO_I420_X86 1
#endif

namespace bgra_to_i420 {

namespace detail {

// libyuv's luma rows take whole multiples of this many pixels; a wider
// row's rest goes through a copy that costs more than the pixels do, so
// the columns past the last multiple are done here.
constexpr int kLibyuvRowPixels = 32;

inline uint8_t Luma(int b, int g, int r) {
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// U and V of a square from its four pixels' sums: the 1/4 is inside the
// fixed-point shift, rounded.
inline uint8_t ChromaU(int b4, int g4, int r4) {
    return static_cast<uint8_t>(((-38 * r4 - 74 * g4 + 112 * b4 + 512) >> 10) + 128);
}
inline uint8_t ChromaV(int b4, int g4, int r4) {
    return static_cast<uint8_t>(((112 * r4 - 94 * g4 - 18 * b4 + 512) >> 10) + 128);
}

// Squares [from, squares) of the row pair s0, s1.
inline void ChromaSquares(const uint8_t* s0, const uint8_t* s1, int from, int squares, uint8_t* u,
                          uint8_t* v) {
    for (int x = from; x < squares; ++x) {
        const uint8_t* a = s0 + static_cast<size_t>(x) * 8;
        const uint8_t* b = s1 + static_cast<size_t>(x) * 8;
        const int sb = a[0] + a[4] + b[0] + b[4];
        const int sg = a[1] + a[5] + b[1] + b[5];
        const int sr = a[2] + a[6] + b[2] + b[6];
        u[x] = ChromaU(sb, sg, sr);
        v[x] = ChromaV(sb, sg, sr);
    }
}

#if defined(BGRA_TO_I420_X86)
// SSE2: luma of eight pixels a step, B, G, R times the coefficients into
// 32-bit pairs, added pairwise.
inline int LumaPixelsSse2(const uint8_t* s, int pixels, uint8_t* y) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_setr_epi16(25, 129, 66, 0, 25, 129, 66, 0);
    const auto luma4 = [&](__m128i p) {
        const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(p, zero), k));
        const __m128 b = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(p, zero), k));
        const __m128i sum =
            _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
        return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(128 + (16 << 8))), 8);
    };
    int x = 0;
    for (; x + 8 <= pixels; x += 8) {
        const auto* p = reinterpret_cast<const __m128i*>(s + static_cast<size_t>(x) * 4);
        const __m128i l = _mm_packs_epi32(luma4(_mm_loadu_si128(p)), luma4(_mm_loadu_si128(p + 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(l, l));
    }
    return x;
}

// SSE2: four squares a step. B, G, R, X sums of two squares as eight 16-bit
// lanes, multiplied by the coefficients into 32-bit pairs and added pairwise.
inline int ChromaSquaresSse2(const uint8_t* s0, const uint8_t* s1, int squares, uint8_t* u,
                             uint8_t* v) {
    const auto squareSums = [](const uint8_t* a, const uint8_t* b) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(ra, zero), _mm_unpacklo_epi8(rb, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(ra, zero), _mm_unpackhi_epi8(rb, zero));
        return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                                  _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
    };
    const auto chroma4 = [](__m128i sums01, __m128i sums23, __m128i k) {
        const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(sums01, k));
        const __m128 b = _mm_castsi128_ps(_mm_madd_epi16(sums23, k));
        const __m128i c =
            _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
        // + 1/2 to round, + 128 << 10 for the offset; never negative.
        return _mm_srai_epi32(_mm_add_epi32(c, _mm_set1_epi32(512 + (128 << 10))), 10);
    };
    const __m128i ku = _mm_setr_epi16(112, -74, -38, 0, 112, -74, -38, 0);
    const __m128i kv = _mm_setr_epi16(-18, -94, 112, 0, -18, -94, 112, 0);
    int x = 0;
    for (; x + 4 <= squares; x += 4) {
        const size_t at = static_cast<size_t>(x) * 8;
        const __m128i sums01 = squareSums(s0 + at, s1 + at);
        const __m128i sums23 = squareSums(s0 + at + 16, s1 + at + 16);
        const __m128i uv =
            _mm_packs_epi32(chroma4(sums01, sums23, ku), chroma4(sums01, sums23, kv));
        const __m128i bytes = _mm_packus_epi16(uv, uv);
        const int uBytes = _mm_cvtsi128_si32(bytes);
        const int vBytes = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
        std::memcpy(u + x, &uBytes, 4);
        std::memcpy(v + x, &vBytes, 4);
    }
    return x;
}

// AVX2: eight squares a step. Each pixel's B, G, R times half the
// coefficients (all of them even, so the shift is one less) as 16-bit
// pairs, the two rows added (at most 2 x 56 x 255, no overflow), each
// column's pair widened to 32 bits and the square's two columns added.
__attribute__((target("avx2"))) inline __m256i ChromaOfEightSquares(__m256i a0, __m256i a1,
                                                                    __m256i b0, __m256i b1,
                                                                    __m256i k) {
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i m0 = _mm256_add_epi16(_mm256_maddubs_epi16(a0, k), _mm256_maddubs_epi16(b0, k));
    const __m256i m1 = _mm256_add_epi16(_mm256_maddubs_epi16(a1, k), _mm256_maddubs_epi16(b1, k));
    // Squares 0 1 4 5 | 2 3 6 7 in lanes; the 64-bit swap puts them in order.
    const __m256i sums = _mm256_permute4x64_epi64(
        _mm256_hadd_epi32(_mm256_madd_epi16(m0, ones), _mm256_madd_epi16(m1, ones)), 0xD8);
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(256 + (128 << 9))), 9);
}

__attribute__((target("avx2"))) inline int ChromaSquaresAvx2(const uint8_t* s0, const uint8_t* s1,
                                                             int squares, uint8_t* u, uint8_t* v) {
    const __m256i ku = _mm256_set1_epi32(static_cast<int>(0x00EDDB38u));  // 56, -37, -19, 0
    const __m256i kv = _mm256_set1_epi32(static_cast<int>(0x0038D1F7u));  // -9, -47, 56, 0
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 8 <= squares; x += 8) {
        const auto* a = reinterpret_cast<const __m256i*>(s0 + static_cast<size_t>(x) * 8);
        const auto* b = reinterpret_cast<const __m256i*>(s1 + static_cast<size_t>(x) * 8);
        const __m256i a0 = _mm256_loadu_si256(a), a1 = _mm256_loadu_si256(a + 1);
        const __m256i b0 = _mm256_loadu_si256(b), b1 = _mm256_loadu_si256(b + 1);
        // U0..3 V0..3 | U4..7 V4..7 as 16-bit, then bytes, then U0..7 V0..7.
        const __m256i uv = _mm256_packs_epi32(ChromaOfEightSquares(a0, a1, b0, b1, ku),
                                              ChromaOfEightSquares(a0, a1, b0, b1, kv));
        const __m128i bytes =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(uv, uv), order));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x), _mm_unpackhi_epi64(bytes, bytes));
    }
    return x;
}

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Luma of columns [from, width) of `rows` rows.
inline void LumaColumns(const uint8_t* src, size_t srcStride, int from, int width, int rows,
                        uint8_t* yPlane, int yStride) {
    for (int row = 0; row < rows; ++row) {
        const uint8_t* s = src + static_cast<size_t>(row) * srcStride;
        uint8_t* y = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        int x = from;
#if defined(BGRA_TO_I420_X86)
        x += LumaPixelsSse2(s + static_cast<size_t>(x) * 4, width - x, y + x);
#endif
        for (; x < width; ++x) {
            const uint8_t* p = s + static_cast<size_t>(x) * 4;
            y[x] = Luma(p[0], p[1], p[2]);
        }
    }
}

// One row pair's chroma, `squares` squares wide.
inline void ChromaRowPair(const uint8_t* s0, const uint8_t* s1, int squares, uint8_t* u,
                          uint8_t* v) {
    int x = 0;
#if defined(BGRA_TO_I420_X86)
    if (HasAvx2()) {
        x = ChromaSquaresAvx2(s0, s1, squares, u, v);
    }
    x += ChromaSquaresSse2(s0 + static_cast<size_t>(x) * 8, s1 + static_cast<size_t>(x) * 8,
                           squares - x, u + x, v + x);
#endif
    ChromaSquares(s0, s1, x, squares, u, v);
}

}  // namespace detail

// Rows `srcStride` bytes apart (a rectangle of a larger frame); width and
// height even and positive, so that every 2 x 2 square lies inside.
inline void ConvertStrided(const uint8_t* src, size_t srcStride, int width, int height,
                           uint8_t* yPlane, int yStride, uint8_t* uPlane, int uStride,
                           uint8_t* vPlane, int vStride) {
    // Rows a band: about 16 KiB of source, at least a row pair.
    constexpr size_t kBandBytes = 16 * 1024;
    const int band =
        std::max(2, static_cast<int>(kBandBytes / (static_cast<size_t>(width) * 4)) & ~1);
    for (int y0 = 0; y0 < height; y0 += band) {
        const int rows = std::min(band, height - y0);
        const uint8_t* s = src + static_cast<size_t>(y0) * srcStride;
        uint8_t* y = yPlane + static_cast<ptrdiff_t>(y0) * yStride;
        const int libyuvWidth = width / detail::kLibyuvRowPixels * detail::kLibyuvRowPixels;
        if (libyuvWidth > 0) {
            libyuv::ARGBToI400(s, static_cast<int>(srcStride), y, yStride, libyuvWidth, rows);
        }
        detail::LumaColumns(s, srcStride, libyuvWidth, width, rows, y, yStride);
        for (int y = y0 / 2; y < (y0 + rows) / 2; ++y) {
            const uint8_t* s0 = src + static_cast<size_t>(2 * y) * srcStride;
            detail::ChromaRowPair(s0, s0 + srcStride, width / 2,
                                  uPlane + static_cast<ptrdiff_t>(y) * uStride,
                                  vPlane + static_cast<ptrdiff_t>(y) * vStride);
        }
    }
}

// Packed rows (width * 4 bytes each).
inline void Convert(const uint8_t* src, int width, int height, uint8_t* yPlane, int yStride,
                    uint8_t* uPlane, int uStride, uint8_t* vPlane, int vStride) {
    ConvertStrided(src, static_cast<size_t>(width) * 4, width, height, yPlane, yStride, uPlane,
                   uStride, vPlane, vStride);
}

}  // namespace bgra_to_i420
