#include "platform/draw/jpeg_decoder.h"

#include <turbojpeg.h>

#include <bit>

#include "platform/draw/decode_reason.h"
#include "platform/draw/image_limits.h"

namespace platform {

static_assert(std::endian::native == std::endian::little,
              "BGRA bytes are read as native ARGB words");

namespace {

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

}  // namespace

namespace {

// Decodes `bytes` at the largest of the decoder's scales (1/1 down to 1/8)
// at which the picture fits within `maxWidth` x `maxHeight` (0: no bound).
std::unique_ptr<Image> Decode(std::span<const uint8_t> bytes, int maxWidth, int maxHeight,
                              std::string* reason) {
    TjHandle tj(tjInitDecompress());
    if (!tj)
        return Reject(reason, std::string("JPEG decoder unavailable: ") + tjGetErrorStr2(nullptr));
    if (bytes.size() > kMaxImageFileBytes)
        return Reject(reason, "JPEG file too large");
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes.data(), size, &width, &height, &subsampling,
                            &colourspace) != 0)
        return Reject(reason, std::string("damaged JPEG header: ") + tjGetErrorStr2(tj.get()));
    // A header cut short is not always an error to the library; it then
    // reports no size.
    if (width <= 0 || height <= 0)
        return Reject(reason, "damaged JPEG header: no picture size");
    const std::string sizeText = std::to_string(width) + " x " + std::to_string(height);
    int outWidth = width;
    int outHeight = height;
    if (maxWidth > 0 && maxHeight > 0 && (width > maxWidth || height > maxHeight)) {
        // The largest picture that fits, at one of the library's factors
        // below 1 (down to 1/8).
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        bool fits = false;
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num >= f.denom || f.num * 8 < f.denom)
                continue;
            const int w = TJSCALED(width, f);
            const int h = TJSCALED(height, f);
            if (w <= maxWidth && h <= maxHeight && (!fits || w > outWidth)) {
                outWidth = w;
                outHeight = h;
                fits = true;
            }
        }
        if (!fits)
            return Reject(reason, "JPEG of " + sizeText + " pixels is too large (more than " +
                                      std::to_string(maxWidth) + " x " + std::to_string(maxHeight) +
                                      " even at 1/8)");
    }
    if (!ImageSizeAllowed(outWidth, outHeight))
        return Reject(reason, "JPEG of " + sizeText + " pixels is beyond the limits");
    auto surface = Surface::Create(outWidth, outHeight);
    if (!surface)
        return Reject(reason, "out of memory for the JPEG pixels");
    // BGRA bytes are native 0xAARRGGBB words here; TurboJPEG fills alpha with
    // 0xFF, so the pixels are opaque and premultiplied as they stand.
    // STOPONWARNING turns "premature end of data" into a failure: a truncated
    // picture is rejected rather than shown half grey. Given a smaller size,
    // the library decodes at the scale that gives it.
    auto* pixels = reinterpret_cast<unsigned char*>(surface->MutablePixels());
    if (tjDecompress2(tj.get(), bytes.data(), size, pixels, outWidth, surface->Stride(), outHeight,
                      TJPF_BGRA, TJFLAG_STOPONWARNING) != 0)
        return Reject(reason, std::string("damaged JPEG data: ") + tjGetErrorStr2(tj.get()));
    surface->MarkDirty();
    return std::make_unique<Image>(std::move(surface), ImageFormat::kJpeg);
}

}  // namespace

std::unique_ptr<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* reason) {
    return Decode(bytes, 0, 0, reason);
}

std::unique_ptr<Image> DecodeJpegWithin(std::span<const uint8_t> bytes, int maxWidth, int maxHeight,
                                        std::string* reason) {
    return Decode(bytes, maxWidth, maxHeight, reason);
}

}  // namespace platform
