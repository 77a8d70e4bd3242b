// B, G, R, A rows to the three planes of 4:2:0 H.264 input, through libyuv
// (whose "ARGB" is B, G, R, A in memory): BT.601 limited range (Y 16..235,
// U and V 16..240), the matrix decoders assume when the stream carries no
// colour description, with chroma from the average of each 2 x 2 square
// (sited at its centre). libyuv picks its widest vector rows (AVX2 where the
// processor has it) at run time.
//
// Against the plain fixed-point formula (luma rounded, chroma rounded from
// the four pixels' sums) libyuv's luma is the same and its chroma is at most
// one level lower: it averages the square in two rounded steps and truncates
// the product. A decoder shows the same picture; measured against the
// screen, the half level lost on average costs about 2 dB of a flat
// desktop's round trip (48.5 to 46.3 dB) and less on busy content, for 0.38x
// of the time of the rounding SSE2 conversion it replaced.
//
// Every pixel's planes depend only on its own 2 x 2 square, so a rectangle at
// even coordinates of a frame, converted on its own, gives the bytes the
// frame's conversion gives there: the H.264 channel converts only what
// changed into its kept picture and relies on it.
#pragma once

#include <libyuv/convert_from_argb.h>

#include <cstddef>
#include <cstdint>

namespace bgra_to_i420 {

// Rows `srcStride` bytes apart (a rectangle of a larger frame); width and
// height even and positive, so that every 2 x 2 square lies inside.
inline void ConvertStrided(const uint8_t* src, size_t srcStride, int width, int height,
                           uint8_t* yPlane, int yStride, uint8_t* uPlane, int uStride,
                           uint8_t* vPlane, int vStride) {
    libyuv::ARGBToI420(src, static_cast<int>(srcStride), yPlane, yStride, uPlane, uStride, vPlane,
                       vStride, width, height);
}

// Packed rows (width * 4 bytes each).
inline void Convert(const uint8_t* src, int width, int height, uint8_t* yPlane, int yStride,
                    uint8_t* uPlane, int uStride, uint8_t* vPlane, int vStride) {
    ConvertStrided(src, static_cast<size_t>(width) * 4, width, height, yPlane, yStride, uPlane,
                   uStride, vPlane, vStride);
}

}  // namespace bgra_to_i420
