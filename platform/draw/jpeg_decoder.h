// JPEG picture files through libjpeg-turbo (TurboJPEG, and libjpeg's own
// interface for the pictures decoded scaled down).
//
// Runs on any thread (each call has its own decompressor) and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/draw/image.h"

namespace platform {

// Decodes a whole JPEG file held in `bytes`. A damaged or truncated file, or
// one beyond the image limits, gives nullptr with the reason in *reason (when
// not null); a file the library only warns about counts as damaged. The
// caller owns the image.
std::unique_ptr<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* reason);

// The most memory a scaled decode may take: the scaled pixels, and for a
// picture in several scans (progressive) the coefficients of the whole
// picture, which libjpeg holds whatever the scale.
inline constexpr uint64_t kMaxScaledDecodeBytes = uint64_t{16} << 20;

// Decodes a JPEG file as a picture that fits into `maxWidth` x `maxHeight`
// pixels, its aspect kept (a smaller one keeps its size): the header is read
// first, the decoder itself scales a larger picture down (n/8, the smallest
// scale that still covers the fitted size), so its full size is never held
// in memory, and averaging shrinks the rest. A picture whose decode would
// take more than kMaxScaledDecodeBytes, or in CMYK, is refused (nullptr,
// the reason in *reason), as are damaged or truncated files.
std::unique_ptr<Image> DecodeJpegWithin(std::span<const uint8_t> bytes, int maxWidth, int maxHeight,
                                        std::string* reason);

}  // namespace platform
