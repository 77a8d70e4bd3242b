// JPEG picture files through libjpeg-turbo (TurboJPEG).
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

// Decodes a JPEG file as a picture of at most `maxWidth` x `maxHeight`
// pixels: the header is read first, and a larger picture is decoded scaled
// down by the decoder itself (1/2 to 1/8), so its full size is never held in
// memory. A picture that does not fit even at 1/8 is refused (nullptr, the
// reason in *reason), as are damaged files like DecodeJpeg.
std::unique_ptr<Image> DecodeJpegWithin(std::span<const uint8_t> bytes, int maxWidth, int maxHeight,
                                        std::string* reason);

}  // namespace platform
